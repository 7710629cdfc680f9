// The table of cells' 24-bit colours: numbers given once per pair and attribute, a number read
// only for the attribute it was made for, and a full table that starts again without changing
// what the screen shows.
#include "platform/console/ink_table.h"

#include <gtest/gtest.h>

namespace harbelin {
namespace {

constexpr TrueColour Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return TrueColour{red, green, blue, true};
}

TEST(InkTable, AFullTableStartsAgainKeepingWhatTheScreenShows) {
  Screen screen(25);
  const Ink shown{Rgb(1, 2, 3), Rgb(4, 5, 6), 0x10};
  const uint16_t number = InkNumber(shown, screen);
  EXPECT_EQ(InkNumber(shown, screen), number);
  EXPECT_EQ(InkNumber(Ink{TrueColour{}, TrueColour{}, 0x10}, screen), 0);
  EXPECT_NE(InkNumber(Ink{shown.fg, shown.bg, 0x11}, screen), number);
  screen.Set(5, 7, Cell{'A', 0x10, number});
  ASSERT_NE(InkOf(screen.Get(5, 7)), nullptr);
  EXPECT_EQ(*InkOf(screen.Get(5, 7)), shown);
  EXPECT_EQ(InkOf(Cell{'A', 0x4F, number}), nullptr);  // the attribute changed since
  EXPECT_EQ(InkOf(Cell{'A', 0x10, 0}), nullptr);

  // More pairs than the table holds: it starts again on the way.
  for (uint32_t i = 0; i < kMostInks; ++i) {
    InkNumber(Ink{Rgb(static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i), 200), {}, 7}, screen);
  }
  const Ink next{Rgb(9, 9, 9), {}, 0x07};
  const uint16_t after = InkNumber(next, screen);
  ASSERT_NE(after, 0);
  EXPECT_EQ(*InkOf(Cell{'B', 0x07, after}), next);
  // The screen's cell has a new number for the same colours; its old one names none or another.
  const Cell kept = screen.Get(5, 7);
  ASSERT_NE(InkOf(kept), nullptr);
  EXPECT_EQ(*InkOf(kept), shown);
  EXPECT_NE(kept.ink, after);
}

}  // namespace
}  // namespace harbelin
