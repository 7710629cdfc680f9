#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/keys.h"

namespace harbelin {
namespace {

// Feeds one burst of bytes as the console does (then the pause that ends it) and returns the
// key bytes that came out.
std::vector<int> Decode(KeyDecoder& decoder, const std::string& bytes) {
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c));
  decoder.Idle();
  std::vector<int> keys(decoder.keys().begin(), decoder.keys().end());
  decoder.keys().clear();
  return keys;
}

struct Case {
  const char* what;
  std::string bytes;
  std::vector<int> keys;
};

// Sequences of terminals that the tmux tests do not reach (the Linux console, rxvt, 8-bit
// meta), the ambiguous ESC cases, and input that must not leak into the program as text.
TEST(KeyDecoder, SequencesBecomePcKeys) {
  const Case cases[] = {
      {"Linux console F1", "\x1b[[A", {0, scan::kF1}},
      {"Linux console F5", "\x1b[[E", {0, scan::kF5}},
      {"Linux console Shift-F1 (F11)", "\x1b[23~", {0, scan::kShiftF1}},
      {"Linux console Shift-F10 (F20)", "\x1b[34~", {0, scan::kShiftF10}},
      {"rxvt Ctrl-Home", "\x1b[7^", {0, scan::kCtrlHome}},
      {"rxvt Ctrl-End", "\x1b[8^", {0, scan::kCtrlEnd}},
      {"xterm Ctrl-End", "\x1b[1;5F", {0, scan::kCtrlEnd}},
      {"PgUp", "\x1b[5~", {0, scan::kPgUp}},
      {"PgDn", "\x1b[6~", {0, scan::kPgDn}},
      {"application-mode F1", "\x1bOP", {0, scan::kF1}},
      {"old xterm Shift-F2", "\x1bO2Q", {0, scan::ShiftF(2)}},
      {"keypad Enter", "\x1bOM", {13}},
      {"Alt-X as ESC + letter", "\x1bX", {0, scan::kAltX}},
      {"Alt-A as 8-bit meta", "\xE1", {0, scan::kAltA}},
      {"8-bit meta then a letter",
       "\xE1"
       "b",
       {0, scan::kAltA, 'b'}},
      {"UTF-8 e-acute", "\xC3\xA9", {130}},
      {"UTF-8 character without a CP437 byte",
       "\xE2\x82\xAC"
       "z",
       {'z'}},
      {"lone Esc", "\x1b", {27}},
      {"Esc twice", "\x1b\x1b", {27, 27}},
      {"Esc then a digit",
       "\x1b"
       "1",
       {27, '1'}},
      {"Esc then a bracket", "\x1b[", {27, '['}},
      {"ESC O alone is Alt-O", "\x1bO", {0, scan::kAltO}},
      {"Ctrl-Up is no PC key and leaves no text", "\x1b[1;5Ax", {'x'}},
      {"a control character cuts a sequence short", "\x1b[1\x03", {3}},
      {"DEL is Backspace", "\x7f", {8}},
      {"NUL is Ctrl-@, never a bare extended prefix", std::string("\0", 1), {0, 3}},
      {"Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z are characters", "\x03\x13\x11\x1a", {3, 19, 17, 26}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.bytes), c.keys) << c.what;
  }
}

TEST(KeyDecoder, OverlongSequenceIsSkippedWhole) {
  KeyDecoder decoder;
  EXPECT_EQ(Decode(decoder, "\x1b[" + std::string(1000, '1') + "~z"), std::vector<int>{'z'});
}

TEST(KeyDecoder, KeysRecognisedElsewhereSettleAPendingEsc) {
  KeyDecoder decoder;
  decoder.Feed(27);
  decoder.FeedExtended(scan::kUp);
  decoder.FeedCharacter(8);
  EXPECT_EQ(std::vector<int>(decoder.keys().begin(), decoder.keys().end()),
            (std::vector<int>{27, 0, scan::kUp, 8}));
}

}  // namespace
}  // namespace harbelin
