// The foreground's blocking waits on the line: for a received byte, a key or a deadline, and for
// room in the transmit ring. Every loop that watches the line waits here, so none spins.
#pragma once

#include "platform/console/console.h"

namespace harbelin {

// Returns kLine at once when the receive ring holds a byte; otherwise blocks in the console's
// Wait until a key, a byte or timeout_ms (-1: no limit). A question of a call being made
// (platform/line/call_questions.h) is answered first, in a box; the wait then returns kTimeout
// at once, so that the caller looks at its conditions again.
WaitResult WaitForLine(int timeout_ms);
// As WaitForLine, and the carrier ends the wait too: it returns kTimeout at once when the
// carrier is not `carrier` (as the caller last saw it), and a change of it during the wait ends
// the wait as a byte would (kLine, the ring still empty).
WaitResult WaitForLineOrCarrier(int timeout_ms, bool carrier);

// Returns true once the transmit ring has room (at once when it has, or when the driver is not
// installed). Until then it blocks in the console's WaitLine, woken by the interrupts of the
// UART, so that keys typed meanwhile are kept and a terminating signal is acted on. Returns
// false, without waiting further, when the carrier is gone (a line without carrier may never
// take the rest), when a terminating signal has asked the program to end (wake.h), or when
// esc_stops and an Esc key was typed (the Esc is taken, other keys stay).
bool WaitForTransmitRoom(bool esc_stops);

}  // namespace harbelin
