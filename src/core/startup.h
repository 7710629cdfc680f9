// The program's life: the module start order, the start-up sequence, the command line, the exit
// confirmation, the exit handler and the 25/50-line switch.
#pragma once

#include <string>
#include <vector>

namespace harbelin {

// Runs the whole program on the installed console: start-up, the terminal loop, and the exit
// chain on every kind of end. Returns the exit code (0, 1 for a failed port, or the run-time
// error number).
int RunHarbelin(const std::vector<std::string>& args);

// Lines said at start-up that must stay readable after the program has ended (why the port
// could not be installed); the caller prints them once the full-screen mode is left.
const std::vector<std::string>& Epilogue();

// Alt-X: asks "Exit Harbelin (Y/n)? " and sets ExitRequested on anything but N; on the way out
// hangs up a connected line and books the call.
void ConfirmExit();

// Switches between 25 lines and the 8x8 font's 50, the last row always outside the window, and
// tells the built-in modem the new height. A host terminal with too few rows for 50 lines gets
// a box saying so, and the screen stays as it is.
void ToggleScreenLines();

}  // namespace harbelin
