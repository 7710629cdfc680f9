// The call log "harbelin.log": one line per event of a call (connected, disconnected, files
// sent and received).
#pragma once

#include <string_view>

namespace harbelin {

// Appends "mm/dd/yy hh:mm:ss:  text" to harbelin.log, creating it when missing.
void WriteLog(std::string_view text);

}  // namespace harbelin
