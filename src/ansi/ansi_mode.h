// Which interpreter draws what boards send: the classic one (ansi_parser.h), the default, or the
// ANSI-BBS rendering (bbs_interpreter.h) that the user switches on. The choice is kept in a file
// of its own, so that harbelin.cnf means to every reader what it always meant, and the
// environment variable HARBELIN_ANSI (bbs or classic) chooses for one run, for scripts and tests.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace harbelin {

enum class AnsiMode : uint8_t { kClassic, kBbs };

// In the current directory: one text line, "bbs" or "classic".
inline constexpr std::string_view kAnsiModeFileName = "harbelin.ans";

// The mode to start in: the file's, unless HARBELIN_ANSI names one; classic when neither says.
// A file or a variable that says something else is not used, and *why then says so in words
// (empty otherwise), for the start-up to show.
AnsiMode StartAnsiMode(std::string* why);

// Writes the mode to the file whole or not at all (written beside it, then renamed over it).
[[nodiscard]] DosStatus TrySaveAnsiMode(AnsiMode mode);

}  // namespace harbelin
