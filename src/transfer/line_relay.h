// A transfer program on the line: the command interpreter runs it with its standard input and
// output relayed through this program to and from the line, through the serial driver, so that
// it works over every line device (a serial port, a raw TCP line, telnet through the built-in
// modem, which escapes and unescapes IAC as for any data). Its standard error is the user's
// terminal, where its progress shows.
#pragma once

#include <string_view>

namespace harbelin {

// Runs the DOS-form command line and relays until the program has ended: what the line receives
// goes to its standard input, what it writes goes to the line. When the carrier drops, the
// program is told as a modem's hang-up tells it (SIGHUP). What it wrote before it ended still
// goes out; what the board sends afterwards stays in the receive ring for the terminal. Returns
// its exit status, or -1 when it could not be started.
int RunOnTheLine(std::string_view command_line);

}  // namespace harbelin
