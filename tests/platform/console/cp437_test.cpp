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

TEST(Cp437, TextBecomesUtf8Glyphs) {
  EXPECT_EQ(Cp437ToUtf8("\x01"
                        "A\xC9\xCD\x1B\x07\xFF"),
            "☺A╔═←•\u00A0");
}

}  // namespace
}  // namespace harbelin
