// The program's own data files in the working directory, which no file the user names for
// writing (a screen dump, a capture, a download) may replace.
#pragma once

#include <string>
#include <string_view>

namespace harbelin {

inline constexpr std::string_view kLogFileName = "harbelin.log";
inline constexpr std::string_view kBorderFileName = "BORDERS.DAT";
// Written as "Quote.qqq", found in any letter case.
inline constexpr std::string_view kQuoteFileName = "Quote.qqq";

// The message card slot file of a letter A to Z: "FSE", the letter, ".DAT" (found in any letter
// case).
std::string SlotFileName(char letter);

// Whether the name leads to one of them, by any spelling, path or link: the configuration, the
// macros, the external protocols, the call log, the help file, the ANSI mode file,
// BORDERS.DAT, the quote file, the 26 slot files and the dialing directories (every *.DIR of
// the working directory, and the one in use wherever it lies).
bool IsOwnDataFile(std::string_view name);

// Why a file the user names for writing may not have that name, in the words of a box: one of
// the program's own files, or an existing directory. Empty when the name may be used.
std::string WhyNotWritable(std::string_view name);

// Whether the name the user gave for a file to write may be used. Otherwise a box in the dialog
// colour says so (what, followed by the name, and WhyNotWritable).
bool MayWriteUserFile(std::string_view what, std::string_view name);

}  // namespace harbelin
