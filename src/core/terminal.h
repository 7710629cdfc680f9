// The terminal loop: the program's one foreground loop. Each pass serves at most one key (or
// the main menu), refreshes the status line, takes at most one received byte to the screen and
// runs the script step.
#pragma once

#include <cstdint>
#include <string>

namespace harbelin {

// The terminal's state, shared with the status line, the menus, scripts and transfers.
struct TerminalState {
  bool PrinterOn = false;
  bool CaptureOn = false;
  bool AlarmSet = false;
  std::string AlarmTime;  // as typed, at most 8 characters
  bool MenuRequest = false;
  uint16_t PassCount = 0;
  bool WasOnline = false;
  bool ExitRequested = false;
  bool ScriptRunning = false;
  std::string ScriptLine;
  std::string TransferFileName;
  std::string StartDirectory;
};
extern TerminalState Terminal;

// The last 80 bytes taken in the receive step, oldest first.
std::string RecentText();

// Puts the terminal state to its start values (RecentText 80 spaces, toggles off).
void ResetTerminalState();

// Runs passes until ExitRequested is true at the end of one.
void RunTerminalLoop();

// One pass; the loop calls it, and so do tests. Blocks only when there is nothing to do, until
// a key, a received byte or the next second of the status-line clock.
void TerminalPass();

// "+++", DTR dropped for up to three seconds of carrier, then "ATH0" if the carrier stayed.
void HangUp();

// Sends the lines of a text file to the line, each followed by CR when add_cr. A file that
// cannot be read is reported in a box; returns whether the file was sent.
bool SendTextFile(const std::string& name, bool add_cr);

// Carries out the key command of an extended key's scan code, as the key step does.
void KeyCommand(uint8_t scan_code);

}  // namespace harbelin
