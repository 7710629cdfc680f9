// The keys that curses has recognised (its KEY_* codes above 255) as the PC's keys, read from a
// table as the decoder reads its sequences. Only the .cpp sees curses' header, so the table is
// tested without a terminal.
#pragma once

#include <cstdint>

namespace harbelin {

// A PC key: a character, or 0 and a scan code; neither for a key the PC keyboard lacks.
struct PcKey {
  uint8_t character = 0;
  uint8_t scan = 0;
  bool found() const { return character != 0 || scan != 0; }
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// The codes that depend on the terminal's description.
struct TerminalKeyCodes {
  int shift_f_base = 12;              // KEY_F(shift_f_base + 1) is Shift-F1
  int ctrl_home = -1, ctrl_end = -1;  // the codes bound to Ctrl-Home and Ctrl-End; -1 for none
};

// The PC key of a curses key code; not found for any other code.
PcKey PcKeyOf(int code, const TerminalKeyCodes& terminal);

}  // namespace harbelin
