#include "platform/console/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

namespace harbelin {
namespace {

// A glyph must take exactly one terminal column and must never be a control character of the
// host terminal (C0, DEL or C1), or drawing a byte from the line could command it.
TEST(Cp437, EveryGlyphIsOnePrintableColumn) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = Cp437Glyph(static_cast<uint8_t>(b));
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << b;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(glyph)), 1) << "byte " << b;
  }
}

TEST(Cp437, TypedCharactersMapBackToTheirBytes) {
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
  EXPECT_EQ(Cp437FromUnicode(U' '), 0x20);     // not 0x00, which is also drawn blank
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), -1);  // the euro sign came after code page 437
  EXPECT_EQ(Cp437FromUnicode(U'\u0085'), -1);
}

// Where the terminal cannot show the glyphs: a printable ASCII stand-in for every byte (ASCII
// for itself), and the terminal's line drawing for the lines, corners and shades.
TEST(Cp437, StandInsForTerminalsWithoutTheGlyphs) {
  const std::string kVt100Names = "`afgjklmnqtuvwxyz{}~h0,+-.";
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const char ascii = Cp437Ascii(byte);
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "byte " << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(ascii, b);
    }
    const char line = Cp437LineDrawing(byte);
    EXPECT_TRUE(line == 0 || kVt100Names.find(line) != std::string::npos) << "byte " << b;
  }
  struct Case {
    uint8_t byte;
    char ascii, line;
  };
  for (const Case& c :
       {Case{0xC9, '+', 'l'}, Case{0xCD, '=', 'q'}, Case{0xB3, '|', 'x'}, Case{0xC5, '+', 'n'},
        Case{0xB1, '%', 'a'}, Case{0x82, 'e', 0}, Case{0x9A, 'U', 0}, Case{0xE1, 'B', 0},
        Case{0x00, ' ', 0}, Case{0xFF, ' ', 0}, Case{0x1B, '<', ','}}) {
    EXPECT_EQ(Cp437Ascii(c.byte), c.ascii) << int{c.byte};
    EXPECT_EQ(Cp437LineDrawing(c.byte), c.line) << int{c.byte};
  }
}

TEST(Cp437, TextBecomesUtf8Glyphs) {
  EXPECT_EQ(Cp437ToUtf8("\x01"
                        "A\xC9\xCD\x1B\x07\xFF"),
            "☺A╔═←•\u00A0");
}

}  // namespace
}  // namespace harbelin
