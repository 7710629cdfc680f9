// The dialing directory screen (Alt-D): the 100 entries of the directory file a page at a time,
// the highlight bar, the marks, and the keys that edit, find, sort, print, load another file and
// dial the marked entries through the redialer. Its state is the DirectoryView of the run.
#pragma once

#include <string>
#include <string_view>

#include "config/dial_entry.h"

namespace harbelin {

// Shows the directory of DirectoryFileName until Esc (false) or until the redialer connects
// (true; CurrentEntry and CurrentRecord then name the board). A directory that cannot be read
// whole is reported in a box naming it, and the screen does not open (false).
bool RunDialingDirectory();

// The rows of the page in force, in the view in force.
void DrawDirectoryPage();

// Marks the highlighted entry as the last of the marked ones, or unmarks it (the ones marked
// after it move up a slot). A 26th mark is refused with a short message.
void ToggleMark();

// An entry as the main view and the printout show it: the entry number, the mark sign when
// marked, the name, the number ending at the 51st character, the speed, line settings (after
// the separator character) and the last-on date.
std::string EntryLine(const DialEntry& entry, int number, bool marked, char separator);

// The framed prompt of F, L and M at rows 21 to 23 with the prompt written on its top line; the
// cursor waits at column 37 of row 22 in bright white.
void DrawPromptBox(std::string_view prompt);

// LoadDirectory from DirectoryFileName, then the marks and DisableCallWaiting cleared; a file
// that cannot be read whole is reported in a box naming it, and everything stays as it was
// (false).
bool LoadDirectoryOrReport();

}  // namespace harbelin
