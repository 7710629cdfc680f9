// The rows kept as they leave the top of the terminal's window: which scrolls keep them, and
// how the ring stays bounded.
#include "platform/console/scrollback.h"

#include <gtest/gtest.h>

#include "platform/console/memory_console.h"

namespace harbelin {
namespace {

// A row whose first cell carries a letter and an attribute.
std::vector<Cell> Row(char letter, uint8_t attr = 0x1E) {
  std::vector<Cell> row(Scrollback::kWidth, Cell{' ', 0x07});
  row[0] = Cell{static_cast<uint8_t>(letter), attr};
  return row;
}

TEST(Scrollback, KeepsTheNewestRowsUpToItsCapacity) {
  Scrollback kept(3);
  for (char c : std::string("ABCDE")) kept.Push(Row(c).data());
  ASSERT_EQ(kept.Size(), 3u);
  EXPECT_EQ(kept.Pushed(), 5u);
  EXPECT_EQ(kept.Row(0)[0], (Cell{'C', 0x1E}));
  EXPECT_EQ(kept.Row(2)[0], (Cell{'E', 0x1E}));
  kept.Push(Row('F', 0x4F).data());
  EXPECT_EQ(kept.Row(0)[0].ch, 'D');
  EXPECT_EQ(kept.Row(2)[0], (Cell{'F', 0x4F}));
  Scrollback none(0);
  none.Push(Row('A').data());
  EXPECT_EQ(none.Size(), 0u);
}

// Only the terminal's window (the screen's width from its first row) feeds the scrollback; a
// box's window scrolls without it, and a video mode switch keeps what was kept.
TEST(Scrollback, TheTerminalWindowsScrollingFeedsIt) {
  MemoryConsole console;
  Screen& screen = console.screen();
  ASSERT_EQ(screen.scrollback, &console.scrollback());
  ASSERT_TRUE(screen.SetWindow(1, 1, 80, 24));
  screen.attr = 0x1E;
  screen.Write("first\r\n");
  screen.GotoXY(1, 24);
  screen.Write("\n");
  ASSERT_EQ(console.scrollback().Size(), 1u);
  EXPECT_EQ(console.scrollback().Row(0)[0], (Cell{'f', 0x1E}));
  EXPECT_EQ(console.scrollback().Row(0)[5], (Cell{' ', 0x07}));

  ASSERT_TRUE(screen.SetWindow(2, 2, 79, 23));  // a box's inside
  screen.GotoXY(1, 22);
  screen.Write("\n\n");
  ASSERT_TRUE(screen.SetWindow(1, 5, 80, 24));  // not from the first row
  screen.GotoXY(1, 20);
  screen.Write("\n");
  EXPECT_EQ(console.scrollback().Size(), 1u);

  console.SetVideoMode(true);
  EXPECT_EQ(screen.scrollback, &console.scrollback());
  EXPECT_EQ(console.scrollback().Size(), 1u);
  screen.GotoXY(1, 50);
  screen.Write("\n");
  EXPECT_EQ(console.scrollback().Size(), 2u);
}

}  // namespace
}  // namespace harbelin
