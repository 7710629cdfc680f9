#include <gtest/gtest.h>

#include "platform/console/memory_console.h"

namespace harbelin {
namespace {

TEST(Screen, TextOutputWrapsAndScrollsInsideTheWindow) {
  Screen s(25);
  ASSERT_TRUE(s.SetWindow(1, 1, 80, 24));
  s.attr = 0x1E;
  s.GotoXY(79, 24);
  s.Write("ab");  // 'a' at 79, 'b' at 80, then wrap at the bottom scrolls
  EXPECT_EQ(s.Get(79, 23).ch, 'a');
  EXPECT_EQ(s.Get(80, 23).ch, 'b');
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 24);
  EXPECT_EQ(s.Get(1, 24), (Cell{' ', 0x1E}));  // the new row takes the current attribute
}

TEST(Screen, ControlCodes) {
  Screen s(25);
  s.Write("abc\b\bX");
  EXPECT_EQ(s.Get(2, 1).ch, 'X');
  EXPECT_EQ(s.Get(3, 1).ch, 'c');  // backspace erases nothing
  s.Write("\r\b\n");               // 8 in column 1 stays, 10 keeps the column
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 2);
  s.Write("\a");
  EXPECT_EQ(s.TakeBells(), 1);
  EXPECT_EQ(s.Get(1, 2).ch, ' ');
  s.Write("\x1b\x01");  // every other byte is a glyph
  EXPECT_EQ(s.Get(1, 2).ch, 0x1B);
  EXPECT_EQ(s.Get(2, 2).ch, 0x01);
}

TEST(Screen, WindowRequestsOutsideTheScreenAreIgnored) {
  Screen s(25);
  ASSERT_TRUE(s.SetWindow(10, 5, 20, 8));
  EXPECT_FALSE(s.SetWindow(1, 26, 80, 26));
  EXPECT_FALSE(s.SetWindow(5, 5, 4, 6));
  EXPECT_EQ(s.Window(), (Rect{10, 5, 20, 8}));
  s.GotoXY(12, 1);  // outside the 11-column window: ignored
  EXPECT_EQ(s.WhereX(), 1);
  s.attr = 0x70;
  s.GotoXY(10, 2);
  s.ClearToEol();
  EXPECT_EQ(s.Get(20, 6), (Cell{' ', 0x70}));
  EXPECT_EQ(s.Get(18, 6).attr, 0x07);
  EXPECT_EQ(s.Get(21, 6).attr, 0x07);
}

// A window as wide as the screen scrolls by the screen's row order: however many times it
// scrolls, the rows outside it keep their cells, its own rows move up, and what is written
// afterwards lands where Get and Row find it.
TEST(Screen, AWindowAsWideAsTheScreenScrollsOnlyItsOwnRows) {
  Screen s(25);
  const auto letter = [](int row) { return static_cast<uint8_t>('A' + row - 1); };
  for (int row = 1; row <= 25; ++row) {
    s.Set(1, row, Cell{letter(row), 0x07});
    s.Set(80, row, Cell{letter(row), 0x07});
  }
  ASSERT_TRUE(s.SetWindow(1, 5, 80, 9));
  s.attr = 0x1E;
  for (int scrolled = 1; scrolled <= 12; ++scrolled) {
    SCOPED_TRACE(scrolled);
    s.ScrollUp();
    for (int row = 1; row <= 25; ++row) {
      Cell want{letter(row), 0x07};
      if (row >= 5 && row <= 9) {
        want = row + scrolled <= 9 ? Cell{letter(row + scrolled), 0x07} : Cell{' ', 0x1E};
      }
      EXPECT_EQ(s.Get(1, row), want) << "row " << row;
      EXPECT_EQ(s.Row(row)[79], want) << "row " << row;
    }
  }
  s.GotoXY(3, 2);
  s.Write("hi");
  EXPECT_EQ(s.Get(3, 6).ch, 'h');
  EXPECT_EQ(s.Row(6)[3].ch, 'i');
  EXPECT_EQ(s.Get(3, 7).ch, ' ');

  s.Reset(50);
  s.Set(2, 50, Cell{'z', 0x07});
  EXPECT_EQ(s.Row(50)[1].ch, 'z');
  EXPECT_EQ(s.Get(1, 6), Cell{});
}

}  // namespace
}  // namespace harbelin
