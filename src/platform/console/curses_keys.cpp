#include "platform/console/curses_keys.h"

#include "platform/console/keys.h"

// Curses last: its macros must not meet the headers above.
#include <curses.h>

namespace harbelin {
namespace {

struct CursesKey {
  int code;
  PcKey key;
};

constexpr PcKey Extended(uint8_t scan_code) {
  return PcKey{0, scan_code};
}

// The keypad's corners (A1, A3, C1, C3) are Home, PgUp, End and PgDn, as the PC's keypad has them.
constexpr CursesKey kCursesKeys[] = {
    {KEY_UP, Extended(scan::kUp)},
    {KEY_DOWN, Extended(scan::kDown)},
    {KEY_LEFT, Extended(scan::kLeft)},
    {KEY_RIGHT, Extended(scan::kRight)},
    {KEY_HOME, Extended(scan::kHome)},
    {KEY_A1, Extended(scan::kHome)},
    {KEY_END, Extended(scan::kEnd)},
    {KEY_C1, Extended(scan::kEnd)},
    {KEY_PPAGE, Extended(scan::kPgUp)},
    {KEY_A3, Extended(scan::kPgUp)},
    {KEY_NPAGE, Extended(scan::kPgDn)},
    {KEY_C3, Extended(scan::kPgDn)},
    {KEY_IC, Extended(scan::kIns)},
    {KEY_DC, Extended(scan::kDel)},
    {KEY_BTAB, Extended(scan::kShiftTab)},
    {KEY_BACKSPACE, PcKey{8, 0}},
    {KEY_ENTER, PcKey{13, 0}},
    {KEY_F(1), Extended(scan::kF1)},
    {KEY_F(2), Extended(scan::kF2)},
    {KEY_F(3), Extended(scan::kF3)},
    {KEY_F(4), Extended(scan::kF4)},
    {KEY_F(5), Extended(scan::kF5)},
    {KEY_F(6), Extended(scan::kF6)},
    {KEY_F(7), Extended(scan::kF7)},
    {KEY_F(8), Extended(scan::kF8)},
    {KEY_F(9), Extended(scan::kF9)},
    {KEY_F(10), Extended(scan::kF10)},
};

}  // namespace

PcKey PcKeyOf(int code, const TerminalKeyCodes& terminal) {
  if (code <= 0xFF) return PcKey{};  // a character, or no key at all
  if (code == terminal.ctrl_home) return Extended(scan::kCtrlHome);
  if (code == terminal.ctrl_end) return Extended(scan::kCtrlEnd);
  const int shift_f = code - KEY_F(terminal.shift_f_base + 1);
  if (shift_f >= 0 && shift_f < 10) return Extended(scan::ShiftF(shift_f + 1));
  for (const CursesKey& key : kCursesKeys) {
    if (key.code == code) return key.key;
  }
  return PcKey{};
}

}  // namespace harbelin
