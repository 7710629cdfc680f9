#include "setup/color_chooser.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "setup/setup_fixture.h"

namespace harbelin {
namespace {

using ColorChooserTest = SetupTest;

// The letter cell of background b and foreground f: (3b + 2, f + 1) inside the window from
// column 30, row 2, the letter one cell to the right.
Cell Letter(const Screen& screen, int b, int f) {
  return screen.Get(31 + 3 * b + 2, 3 + f);
}

TEST_F(ColorChooserTest, ArrowsWalkTheTableAndWrapAtEveryEdge) {
  struct Case {
    uint8_t start;
    uint8_t scan_code;
    uint8_t want;
  };
  const Case cases[] = {
      {0x10, scan::kUp, 0x0F},    // the top of a column goes to the bottom of the one before
      {0x0F, scan::kDown, 0x10},  // and back
      {0x00, scan::kUp, 0x7F},    // the first cell goes to the last
      {0x7F, scan::kDown, 0x00},
      {0x05, scan::kLeft, 0x75},  // from the first background to the
                                  // last
      {0x75, scan::kRight, 0x05},
      {0x3A, scan::kLeft, 0x2A},
      {0x3A, scan::kRight, 0x4A},
      {0x9F, scan::kUp, 0x1E},    // a blinking attribute loses its blink bit on the first move
      {0x3A, scan::kPgUp, 0x3A},  // other extended keys change nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.start} << " " << int{c.scan_code});
    uint8_t attr = c.start;
    console.Extended(c.scan_code);
    console.Type("a\r");  // an ordinary key other than Enter and Esc does nothing
    ColorChooser(attr);
    EXPECT_EQ(attr, c.want);
    // The mark blinks on the working value, every other cell shows its own attribute.
    const Screen& shown = console.at_keys.back();
    for (int b = 0; b < 8; ++b) {
      for (int f = 0; f < 16; ++f) {
        const int value = f + 16 * b;
        EXPECT_EQ(Letter(shown, b, f),
                  (Cell{static_cast<uint8_t>("HARBELIN"[b]),
                        static_cast<uint8_t>(value == c.want ? value | 0x80 : value)}));
      }
    }
    EXPECT_EQ(Cells(shown, 20, 37, 51), " Current Color ");
    EXPECT_EQ(shown.Get(37, 20).attr, c.want);
  }
}

TEST_F(ColorChooserTest, EscAfterMovingLeavesTheColourAndTheScreenAsTheyWere) {
  uint8_t attr = 0x1F;
  console.Extended(scan::kDown);
  console.Extended(scan::kRight);
  console.Type("\x1b");
  ColorChooser(attr);
  EXPECT_EQ(attr, 0x1F);
  const Screen& shown = console.at_keys.back();
  EXPECT_EQ(Cells(shown, 2, 29, 61), ".\xDA" + std::string(29, '\xC4') + "\xBF.");
  EXPECT_EQ(Cells(shown, 23, 30, 60), "\xC0" + std::string(29, '\xC4') + "\xD9");
  EXPECT_EQ(Cells(shown, 22, 31, 59), " Enter accepts, ESC aborts.  ");
  EXPECT_EQ(shown.Get(32, 22).attr, 0x0F);
  EXPECT_EQ(Cells(shown, 3, 31, 59), "  H  A  R  B  E  L  I  N     ");
  EXPECT_EQ(WindowDepth(), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Text(row), std::string(80, '.'));
}

}  // namespace
}  // namespace harbelin
