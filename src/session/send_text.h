// Sending a text file to the line, line by line (the ASCII upload, and scripts).
#pragma once

#include <string>
#include <string_view>

namespace harbelin {

// Sends the lines of a text file to the line, each followed by CR when add_cr. While the line
// takes nothing, Esc stops it. A file that cannot be read, and a send stopped by Esc or by the
// loss of carrier, are reported in a box; returns whether the whole file was sent.
bool SendTextFile(const std::string& name, bool add_cr);

// The box that says a send of many bytes stopped before its end (what names what was sent),
// and why: Esc, or the loss of carrier.
void ReportStoppedSend(std::string_view what);

}  // namespace harbelin
