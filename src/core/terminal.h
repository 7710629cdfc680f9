// The terminal loop: the program's one foreground loop. Each pass serves at most one key (or
// the main menu), refreshes the status line, takes at most one received byte to the screen and
// runs the script step.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/console/screen.h"

namespace harbelin {

// Runs passes until ExitRequested is true at the end of one.
void RunTerminalLoop();

// One pass; the loop calls it, and so do tests. Blocks only when there is nothing to do, until
// a key, a received byte, or the next second while the status line's clock or an alarm needs
// it (otherwise a change of the carrier).
void TerminalPass();

// The receive step: takes plain text as far as it goes, up to `most` bytes, or else one received
// byte and the rest of an escape sequence it begins, and shows them on `screen` (the
// terminal's, or the live terminal kept behind a viewer). Returns the bytes of plain text taken,
// or 1 for a byte with its sequence; 0 when none waits, or line speed emulation holds them back.
size_t ReceiveStep(Screen& screen, size_t most = 1);

// Takes bytes from the line that are not in the ring, on the terminal's screen, as the receive
// step takes the ring's; an escape sequence they leave open goes on with the ring's next byte.
void ShowReceived(std::string_view bytes);

}  // namespace harbelin
