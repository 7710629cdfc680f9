// The foreground's blocking waits on the line: for a received byte, a key or a deadline, and for
// room in the transmit ring. Every loop that watches the line waits here, so none spins.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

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

// Waits up to timeout_ms for the carrier to drop, and says whether it did: at once when there is
// none, and the moment it drops. Blocks in the console's WaitLine meanwhile; bytes received and
// keys typed stay where they are for later.
bool WaitForCarrierLoss(int timeout_ms);

// Why a wait for room in the transmit ring ended.
struct SendStop {
  enum class Why : uint8_t {
    kNone,         // the ring has room
    kEscape,       // Esc was typed; it is taken
    kCommandKey,   // a key command of the stop keys was typed (Alt-X, Alt-H)
    kLineStuck,    // an earlier wait stopped on a key, and the line has taken nothing since
    kCarrierLost,  // a line without carrier may never take the rest
    kEnding,       // a terminating signal has asked the program to end (wake.h)
  };
  Why why = Why::kNone;
  uint8_t command = 0;  // kCommandKey: the key's scan code
  bool stopped() const { return why != Why::kNone; }
};

// The key commands that stop a wait for room: leaving the program and hanging up, which a user
// reaches for when the line takes nothing.
inline constexpr uint8_t kSendStopCommands[] = {scan::kAltX, scan::kAltH};

// Returns kNone once the transmit ring has room (at once when it has, or when the driver is not
// installed). Until then it blocks in the console's WaitLine, woken by the interrupts of the
// UART, so that keys typed meanwhile are kept and a terminating signal is acted on. It stops,
// without waiting further, when the line knows no call (com_no_call) or has lost the carrier it
// had (a line that never had carrier, as a three-wire cable, is waited for), when a terminating
// signal has come, or on
// a stop key typed (TakeStopKey): Esc, which is taken, or a key of commands, which is taken for
// the caller to carry out when take_commands, and otherwise stays for the terminal to read. Once a
// wait has stopped on a key, later waits stop at once (kLineStuck) until the ring has room again:
// the rest of a paste then goes without a wait for every key.
SendStop WaitForTransmitRoom(bool take_commands,
                             std::span<const uint8_t> commands = kSendStopCommands);
// For a foreground that blocks in the console's wait itself, on descriptors of its own too: tests
// ready() with interrupts off and, unless it holds, has the next interrupt or carrier change wake
// that wait, so that nothing comes in between unseen. Returns what ready() gave.
bool ReadyOrWakeOnInterrupt(const std::function<bool()>& ready);

// Forgets what the waits for room learnt of the line, for a port newly installed.
void ForgetTransmitWaits();

}  // namespace harbelin
