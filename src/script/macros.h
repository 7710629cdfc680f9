// The ten keyboard macros of "harbelin.mac": sent to the line with Shift-F1 to Shift-F10 and
// #MCRO, expanded by Substitute, and edited with Alt-M.
#pragma once

#include "serial/line_wait.h"

namespace harbelin {

// Sends macro number (1 to 10), expanded, with nothing added (a macro that ends its line holds
// a tilde and m). A number outside 1 to 10 sends nothing; a macro file that is missing or too
// short sends nothing and is reported in a box. While the line takes nothing, a stop key stops
// the send, a box says so (ReportStoppedSend) and the stop is returned; kNone otherwise.
SendStop SendMacro(int number);

// F5: the board's own macro (CurrentEntry.SaveMacro), expanded and sent as SendMacro sends.
void SendBoardMacro();

// Alt-M: the ten macros in a menu; each one chosen is edited in place and written back at once
// as its own record of the file, the other records untouched. Esc leaves. A macro file that
// cannot be read or written is reported in a box.
void EditMacros();

}  // namespace harbelin
