// The terminal loop: the program's one foreground loop. Each pass serves at most one key (or
// the main menu), refreshes the status line, takes at most one received byte to the screen and
// runs the script step.
#pragma once

namespace harbelin {

// Runs passes until ExitRequested is true at the end of one.
void RunTerminalLoop();

// One pass; the loop calls it, and so do tests. Blocks only when there is nothing to do, until
// a key, a received byte or the next second of the status-line clock.
void TerminalPass();

}  // namespace harbelin
