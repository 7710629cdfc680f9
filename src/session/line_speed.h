// Line speed emulation: what a board sends reaches the terminal's screen no faster than the
// line's speed, the port's (`Baud`, or the entry's) or the speed the board asked for (ESC [ Ps1 ;
// Ps2 * r), so that ANSI animations run at the pace of the modems they were drawn for. Only the
// terminal's receive path is paced: what it holds back waits in the receive ring (and, once that is
// full, behind the line's flow control), while transfers and the dialer read the ring at full
// speed, and keys go to the line at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/console/console.h"

namespace harbelin {

// On and off: F9, --line-speed, HARBELIN_LINE_SPEED. Off at start. Either way a board's request
// is forgotten.
bool LineSpeedOn();
void SetLineSpeedOn(bool on);

// The board's request (0: no limit), in force in place of the port's speed until the board asks
// again, the user chooses a speed (Alt-B), the emulation is switched, or the call ends.
void SelectBoardSpeed(uint32_t bps);
void ForgetBoardSpeed();

// How many received bytes the terminal's receive path may take now (SIZE_MAX while off), and
// the note of those it took.
size_t ReceiveAllowance();
void ReceiveTaken(size_t n);
// Whether the receive ring holds a byte that the receive path may take now.
bool ReceivedByteDue();
// WaitForLine (serial/line_wait.h) for the terminal's receive path: while the pace holds back
// what the ring has, it waits for a key, or until the next byte is due (kLine) or timeout_ms
// (-1: no limit) pass first (kTimeout), instead of returning at once.
WaitResult WaitForDueByte(int timeout_ms);

// What HARBELIN_LINE_SPEED says for the start: on, or off (also when unset). Anything else is
// not used, and *why then says so in words (empty otherwise), for the start-up to show.
bool StartLineSpeed(std::string* why);

}  // namespace harbelin
