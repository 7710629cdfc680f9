// The platform's echoed line input: a line typed at the cursor, shown as it is typed, ended by
// Enter. It is what a plain "read a line" of the console gives; the program's own editors with
// a shaded field and a default text are in ui/line_input.h.
#pragma once

#include <string>

namespace harbelin {

// The longest line the input takes.
inline constexpr size_t kEchoedLineMax = 127;

// Reads a line at the cursor, writing each typed character in the current attribute.
// Backspace rubs out the last character, Esc the whole line; extended keys (both of their
// codes) and other control characters are ignored. A character is taken only while it fits
// before the output window's last column and within kEchoedLineMax, so that the echo never
// wraps and Backspace can always reach back. Enter ends the line: the cursor goes to the start
// of the next line of the window (which scrolls when needed). Returns the text without Enter.
std::string ReadEchoedLine();

}  // namespace harbelin
