/*
 * Checks PcKeyOf, which turns a curses key code and a terminal's own key numbering into a PC key.
 * One table pairs each code with a TerminalKeyCodes value and the PcKey expected from them, and a
 * single loop runs it. PcKeyOf gets both inputs as arguments, so the rows share no state and their
 * order does not matter.
 */
#include "platform/console/curses_keys.h"

#include <gtest/gtest.h>

#include "platform/console/keys.h"

// Only for the KEY_* numbers: no curses screen is opened here. Last, for its macros.
#include <curses.h>

namespace harbelin {
namespace {

// Character 0 marks an extended key, told apart by its scan code alone; Backspace and Enter are
// the reverse, a character with scan 0.
constexpr PcKey Ext(uint8_t scan_code) {
  return PcKey{0, scan_code};
}

struct Case {
  const char* what;
  int code;
  // Part of the input, since one code can differ by terminal: KEY_F(11) gives no key on xterm but
  // Shift-F1 on the Linux console.
  TerminalKeyCodes terminal;
  // PcKey{} here means that the code must give no PC key.
  PcKey key;
};

// The keys curses recognises, those the terminal's description places (Shift-F1 as F13 on
// xterm-likes, as F11 on the Linux console; Ctrl-Home and Ctrl-End), and codes the PC lacks.
TEST(CursesKeys, CodesBecomePcKeys) {
  // Shift-Fn is expected at shift_f_base + n: with 10, KEY_F(15) is Shift-F5 and KEY_F(21) is past
  // the last.
  const TerminalKeyCodes xterm{}, linux_console{.shift_f_base = 10};
  const TerminalKeyCodes bound{.ctrl_home = 0x21E, .ctrl_end = 0x219};
  const Case cases[] = {
      {"Up", KEY_UP, xterm, Ext(scan::kUp)},
      {"Down", KEY_DOWN, xterm, Ext(scan::kDown)},
      {"Left", KEY_LEFT, xterm, Ext(scan::kLeft)},
      {"Right", KEY_RIGHT, xterm, Ext(scan::kRight)},
      {"Home", KEY_HOME, xterm, Ext(scan::kHome)},
      {"keypad Home", KEY_A1, xterm, Ext(scan::kHome)},
      {"End", KEY_END, xterm, Ext(scan::kEnd)},
      {"keypad End", KEY_C1, xterm, Ext(scan::kEnd)},
      {"PgUp", KEY_PPAGE, xterm, Ext(scan::kPgUp)},
      {"keypad PgUp", KEY_A3, xterm, Ext(scan::kPgUp)},
      {"PgDn", KEY_NPAGE, xterm, Ext(scan::kPgDn)},
      {"keypad PgDn", KEY_C3, xterm, Ext(scan::kPgDn)},
      {"Ins", KEY_IC, xterm, Ext(scan::kIns)},
      {"Del", KEY_DC, xterm, Ext(scan::kDel)},
      {"Shift-Tab", KEY_BTAB, xterm, Ext(scan::kShiftTab)},
      {"Backspace", KEY_BACKSPACE, xterm, PcKey{8, 0}},
      {"keypad Enter", KEY_ENTER, xterm, PcKey{13, 0}},
      {"F1", KEY_F(1), xterm, Ext(scan::kF1)},
      {"F6", KEY_F(6), xterm, Ext(scan::kF6)},
      {"F10", KEY_F(10), xterm, Ext(scan::kF10)},
      {"xterm F11", KEY_F(11), xterm, PcKey{}},
      {"xterm F12", KEY_F(12), xterm, PcKey{}},
      {"xterm Shift-F1", KEY_F(13), xterm, Ext(scan::kShiftF1)},
      {"xterm Shift-F10", KEY_F(22), xterm, Ext(scan::kShiftF10)},
      {"xterm F23", KEY_F(23), xterm, PcKey{}},
      {"Linux console Shift-F1", KEY_F(11), linux_console, Ext(scan::kShiftF1)},
      {"Linux console Shift-F5", KEY_F(15), linux_console, Ext(scan::ShiftF(5))},
      {"Linux console Shift-F10", KEY_F(20), linux_console, Ext(scan::kShiftF10)},
      {"Linux console F21", KEY_F(21), linux_console, PcKey{}},
      {"Ctrl-Home", 0x21E, bound, Ext(scan::kCtrlHome)},
      {"Ctrl-End", 0x219, bound, Ext(scan::kCtrlEnd)},
      {"Ctrl-Home unbound", 0x21E, xterm, PcKey{}},
      {"a character", 'a', xterm, PcKey{}},
      {"a resize", KEY_RESIZE, xterm, PcKey{}},
      {"a mouse event", KEY_MOUSE, xterm, PcKey{}},
  };
  for (const Case& c : cases) {
    // Names the row in a failure, as the two checks below print only numbers.
    SCOPED_TRACE(c.what);
    const PcKey key = PcKeyOf(c.code, c.terminal);
    EXPECT_EQ(key.character, c.key.character);
    EXPECT_EQ(key.scan, c.key.scan);
  }
}

}  // namespace
}  // namespace harbelin
