// The status line under the terminal window, the bookkeeping of a call that has ended, and the
// alarm.
#pragma once

namespace harbelin {

// Redraws the status line (when its row is on the screen), books a call whose carrier has gone
// (log line, the call's seconds added to the board's entry), and rings the alarm when its time
// has come. Sets PassCount back to 0.
void UpdateStatusLine();

// The refresh's bookkeeping alone, drawing nothing, for the passes in which the status line is
// off: a call whose carrier has gone is booked all the same. Sets PassCount back to 0.
void KeepCallBooks();

}  // namespace harbelin
