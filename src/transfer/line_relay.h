// A transfer program on the line: the command interpreter runs it with its standard input and
// output relayed through this program to and from the line, through the serial driver, so that
// it works over every line device (a serial port, a raw TCP line, telnet through the built-in
// modem, which escapes and unescapes IAC as for any data). Its standard error is the user's
// terminal, where its progress shows; the keyboard stays this program's, so that the user can
// end it.
#pragma once

#include <string>
#include <string_view>

namespace harbelin {

// Why a transfer program's run ended.
enum class ProgramEnd {
  kExited,      // by itself
  kEscape,      // the user pressed Esc twice in a row
  kAltH,        // the user pressed Alt-H
  kCarrier,     // the carrier dropped
  kTerminated,  // a signal asked this program to end
};

struct RelayResult {
  int status = -1;  // its exit status, 128 plus the signal that ended it, -1 when it did not start
  ProgramEnd end = ProgramEnd::kExited;
  // What came from the line and the program did not read, oldest first: the terminal shows it.
  std::string unread;
};

// Runs the DOS-form command line and relays until the program has ended: what the line receives
// goes to its standard input, what it writes goes to the line. The bytes are taken from the
// receive ring only as the program's input takes them, so that whatever it leaves unread comes
// back in the result. Esc pressed twice in a row (the first says on the terminal that a second
// ends it) or Alt-H ends the program with SIGTERM, and SIGKILL two seconds later; so does a
// terminating signal to this program, which then goes on to end (the console's halt). When the
// carrier drops the program is told as a modem's hang-up tells it, with SIGHUP (and SIGKILL two
// seconds later). Other keys are dropped. What it wrote before it ended still goes out; what the
// board sends afterwards stays in the receive ring for the terminal.
RelayResult RunOnTheLine(std::string_view command_line);

}  // namespace harbelin
