// The call log "harbelin.log": one line per event of a call (connected, disconnected, files
// sent and received).
#pragma once

#include <string_view>

namespace harbelin {

// Appends "mm/dd/yy hh:mm:ss:  text" to harbelin.log, creating it when missing. A log that
// cannot be written (a read-only or full directory) is reported in a box in the dialog colour,
// once until a line is written again, and the program goes on without the line.
void WriteLog(std::string_view text);

}  // namespace harbelin
