// The status line under the terminal window, the bookkeeping of a call that has ended, the
// alarm, and the call log "harbelin.log".
#pragma once

#include <string_view>

namespace harbelin {

// Redraws the status line (when its row is on the screen), books a call whose carrier has gone
// (log line, the call's seconds added to the board's entry), and rings the alarm when its time
// has come. Sets PassCount back to 0.
void UpdateStatusLine();

// Appends "mm/dd/yy hh:mm:ss:  text" to harbelin.log, creating it when missing.
void WriteLog(std::string_view text);

}  // namespace harbelin
