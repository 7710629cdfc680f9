// The terminal's state, shared by the terminal loop, the status line, the menus, scripts and
// transfers, and the last 80 bytes received.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace harbelin {

struct TerminalState {
  bool PrinterOn = false;
  bool CaptureOn = false;
  bool AlarmSet = false;
  std::string AlarmTime;  // as typed, at most 8 characters
  bool MenuRequest = false;
  uint16_t PassCount = 0;
  bool WasOnline = false;
  // What the looks at the line know of a call (call_booking.h): whether the carrier has been
  // seen down, and whether a call is known to be on line.
  bool CarrierSeenDown = false;
  bool CallKnown = false;
  bool ExitRequested = false;
  bool ScriptRunning = false;
  std::string ScriptLine;
  std::string TransferFileName;
  std::string StartDirectory;
};
extern TerminalState TheTerminal;

// The last 80 bytes taken in the receive step, oldest first.
std::string RecentText();

// The receive step's note of bytes taken from the line, for RecentText.
void RememberReceived(std::span<const uint8_t> bytes);
// Replaces the character at position (1 to 80, 80 the newest) of RecentText.
void ReplaceRecent(size_t position, char c);

// Puts the terminal state to its start values (RecentText 80 spaces, toggles off, no board on
// line: CurrentEntry empty), keeping StartDirectory.
void ResetTerminalState();

}  // namespace harbelin
