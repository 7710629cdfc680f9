// Sending a text file to the line, line by line (the ASCII upload, and scripts).
#pragma once

#include <string>
#include <string_view>

#include "serial/line_wait.h"

namespace harbelin {

// Sends the lines of a text file to the line, each followed by CR when add_cr. While the line
// takes nothing, a stop key stops it (SendBytes). A file that cannot be read, and a send
// stopped, are reported in a box (ReportStoppedSend); returns whether the whole file was sent.
bool SendTextFile(const std::string& name, bool add_cr);

// The box that says a send of many bytes stopped before its end (what names what was sent:
// "Sending what stopped.") and why. When a key command stopped it (Alt-X, Alt-H), the command
// is carried out once a key has closed the box, as the user meant it.
void ReportStoppedSend(std::string_view what, SendStop stop);
// The same with the box's first line as given, for a sender that says what stopped itself; a
// key command that has done its part in the stop (Alt-J, stopping a script) is not carried out
// again when carry_out is false.
void ReportStop(std::string_view headline, SendStop stop, bool carry_out = true);

}  // namespace harbelin
