// The windows a script opens: the message boxes of #MESS and #WRITELN, and the blank screen of
// #PRESERVE, each taken away again by #RWIN, the last opened first.
//
// A message box lies over the terminal without taking its place: the output window, cursor and
// attribute stay the terminal's, so that what the board sends goes on in the terminal window
// and the status line stays where it is. The terminal loop lifts the boxes off before it writes
// to the screen and lays them on again after, so that what it writes lands under them and is
// there when a box is taken away.
#pragma once

#include <string_view>

namespace harbelin {

// #MESS and #WRITELN: a one-line box with the text (white on blue, in the middle of the screen).
void ShowScriptMessage(std::string_view text);
// #PRESERVE: the screen saved and cleared (the output window then lies inside the blank
// screen), until #RWIN.
void PreserveScreen();
// #RWIN: takes away the script window opened last; nothing when none is open.
void CloseScriptWindow();

// For the terminal loop, around its own writes to the screen: HideMessageBoxes puts back what
// lies under the boxes shown over the terminal, ShowMessageBoxes takes what lies there now and
// draws the boxes over it again. Each does nothing when no box is shown, or when it already
// has.
void HideMessageBoxes();
void ShowMessageBoxes();

// Script windows still open.
int ScriptWindowCount();
// Forgets every script window without touching the screen, for a screen that starts afresh
// (program start, tests).
void ForgetScriptWindows();

}  // namespace harbelin
