// The program's own data files in the working directory, which no file the user names for
// writing (a screen dump, a capture, a download) may replace.
#pragma once

#include <string_view>

namespace harbelin {

inline constexpr std::string_view kLogFileName = "harbelin.log";

// Whether the name leads to one of them: the configuration, the dialing directory in use, the
// macros, the external protocols, the call log, the help file or the ANSI mode file (by any
// spelling or path).
bool IsOwnDataFile(std::string_view name);

// Whether the name the user gave for a file to write may be used. One of the program's own
// files is refused with a box in the dialog colour (what, followed by the name, and why).
bool MayWriteUserFile(std::string_view what, std::string_view name);

}  // namespace harbelin
