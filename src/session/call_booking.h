// The booking of a call that has ended: its line in the call log and its time added to the
// board that was called, in CurrentEntry and in the board's record.
#pragma once

namespace harbelin {

// The seconds of the call so far, as TickCount has counted them since the connection.
int CallSeconds();

// A look at the line for the books, with the carrier as the caller found it: when it is off
// though it was on at the last look (TheTerminal.WasOnline) and CurrentRecord names the board
// called, "Disconnected, elapsed time" and the call's time go to the log, the seconds are added
// to CurrentEntry and to the board's record, and CurrentRecord becomes none. A record deleted or
// filled with another board during the call is not booked, and a log line of its own says so; a
// file that cannot be written is reported in a box. Then notes the carrier as it is now for the
// next look. True when a call was booked.
bool BookEndedCall(bool carrier);

// Whether a call is known to be on line: the carrier is up, and the dialer connected the call
// (NoteCallConnected) or the carrier came up after a look had seen it down. A line whose carrier
// never drops (a three-wire cable, a tcp: line) thus shows only the calls the dialer made.
bool CallOnLine();
// The dialer's CONNECT, and its hang-up of a call on line (whatever the carrier then says).
void NoteCallConnected();
void NoteCallHungUp();

}  // namespace harbelin
