// The free-form text box editor: a framed area the user types into with the cursor moving
// freely, whose visible text becomes a text file when the user presses F10.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace harbelin {

// How the editing ended: with F10 the file was written (status says how that went); with Esc
// nothing was written.
struct TextBoxResult {
  bool saved = false;
  DosStatus status;
};

// Draws a double frame (x1, y1)-(x2, y2) in background * 16 + foreground and lets the user type
// inside it, in the caller's output attribute: characters overwrite the cell at the cursor and
// wrap at the right edge, the box scrolling up at its bottom-right corner; Enter goes to the
// start of the next row (scrolling on the bottom row), Backspace blanks the cell to the left,
// character 7 rings the bell and 10 moves down a row; the arrows, Home and End move the cursor
// inside the box without wrapping (End to the last column but one). F10 writes the box's rows
// from the first down to the last one holding text, trailing blanks removed, as CR LF lines to
// the file, replacing any file of that name; Esc leaves without writing. The caller's output
// window is put back; the box stays on the screen.
[[nodiscard]] TextBoxResult EditTextBox(int x1, int y1, int x2, int y2, uint8_t foreground,
                                        uint8_t background, std::string_view name);

}  // namespace harbelin
