// Which interpreter draws what boards send (AnsiMode, ansi/receiver.h): the classic one, the
// default, or the ANSI-BBS rendering that the user switches on. The choice is kept in a file
// of its own, so that harbelin.cnf means to every reader what it always meant, and the
// environment variable HARBELIN_ANSI (bbs or classic) chooses for one run, for scripts and tests.
#pragma once

#include <string>
#include <string_view>

#include "ansi/receiver.h"
#include "platform/dos/dos_files.h"

namespace harbelin {

// In the current directory: one text line, "bbs" or "classic".
inline constexpr std::string_view kAnsiModeFileName = "harbelin.ans";

// The mode to start in: the file's, unless HARBELIN_ANSI names one; classic when neither says.
// A file or a variable that says something else is not used, and *why then says so in words
// (empty otherwise), for the start-up to show.
AnsiMode StartAnsiMode(std::string* why);

// Writes the mode to the file whole or not at all (written beside it, then renamed over it).
[[nodiscard]] DosStatus TrySaveAnsiMode(AnsiMode mode);

}  // namespace harbelin
