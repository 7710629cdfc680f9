// The dialing directory screen (Alt-D): the 100 entries of the directory file a page at a time,
// the highlight bar, the marks, and the keys that edit, find, sort, print, load another file and
// dial the marked entries through the redialer.
#pragma once

#include <cstdint>
#include <string>

#include "config/dial_entry.h"

namespace harbelin {

// Rows of a page: 10, or 20 on a screen of 43 or 50 lines. Set each time the screen opens and
// by a dial by number.
extern int RowsPerPage;
// The page shown (0 to (100 - R) / R) and the bar's row on it (0 to R - 1).
extern uint16_t TopPage, BarRow;

// R * TopPage + BarRow: the position (0 to 99) of the highlighted entry.
int HighlightedPosition();

// Shows the directory of DirectoryFileName until Esc (false) or until the redialer connects
// (true; CurrentEntry and CurrentRecord then name the board). A directory that cannot be read
// whole is reported in a box naming it, and the screen does not open (false).
bool RunDialingDirectory();

// The file name, the column header of ViewMode and the key lines, over a blanked key area.
void DrawDirectoryFrame();
// Row a (0 to R - 1) of the page: its text in the view in force, then PaintEntryBar.
void DrawDirectoryRow(int row);
void DrawDirectoryPage();
// Row a's mark sign and colour: the bar, marked, or plain.
void PaintEntryBar(int row);

// Whether the position stands in MarkedList.
bool IsMarked(int position);
// Marks the highlighted entry as the last of the marked ones, or unmarks it (the ones marked
// after it move up a slot). A 26th mark is refused with a short message.
void ToggleMark();
// The help window, until a key (an extended key is taken whole).
void ShowDirectoryHelp();

// An entry as the main view and the printout show it: the entry number, the mark sign when
// marked, the name, the number ending at the 51st character, the speed, line settings (after
// the separator character) and the last-on date.
std::string EntryLine(const DialEntry& entry, int number, bool marked, char separator);

// The framed prompt of F, L and M at rows 21 to 23 with the prompt written on its top line; the
// cursor waits at column 37 of row 22 in bright white.
void DrawPromptBox(std::string_view prompt);

// LoadDirectory from DirectoryFileName; a file that cannot be read whole is reported in a box
// naming it, and everything stays as it was (false).
bool LoadDirectoryOrReport();

}  // namespace harbelin
