/*
 * Exercises box drawing, the window stack and the direct screen writes by running them against a
 * snapshot console and reading cells back. Tests usually flood the screen with a known character
 * and attribute first, so that stray or unrestored cells show up. Animation is checked through
 * console.snapshots, which gains one screen per pause while ExplodeDelay is set; the final picture
 * is read from console.screen(). Opening pushes on a stack and closing pops it, so tests close
 * windows in reverse order of opening.
 */
#include "ui/windows.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "ui_fixture.h"

namespace harbelin {
namespace {

using WindowsTest = UiTest;

// Which rows of x1..x2 in a snapshot show the box's interior line (left edge char at x1).
std::vector<int> InteriorRows(const Screen& s, int x1, int y1, int y2, uint8_t left_edge) {
  std::vector<int> rows;
  for (int row = y1; row <= y2; ++row) {
    // The blank beside the edge tells an interior row from the top and bottom lines, which have a
    // line character there, and from background rows.
    if (s.Get(x1, row).ch == left_edge && s.Get(x1 + 1, row).ch == ' ') rows.push_back(row);
  }
  return rows;
}

TEST_F(WindowsTest, BorderStylesPutTheirEightCharactersClockwise) {
  // Expected: top-left, top, top-right, right, bottom-right, bottom, bottom-left, left.
  const char* expected[8] = {
      "\x20\x20\x20\x20\x20\x20\x20\x20", "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA",
      "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3",
      "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA", "\xDA\xC4\xB7\xBA\xBC\xCD\xD4\xB3",
      "\xD6\xC4\xBF\xB3\xBE\xCD\xC8\xBA", "\xF4\xF0\xF4\xB3\xF5\xF0\xF5\xB3"};
  for (int style = 0; style < 8; ++style) {
    SCOPED_TRACE(style);
    Fill('.', 0x07);
    DrawBox(10, 5, 14, 8, 0x4E, style);
    const Screen& s = console.screen();
    // Sample points run in the same clockwise order as the expected strings. The right edge is
    // read at row 6 and the left at row 7, since mixed styles such as 5 draw the two sides
    // differently.
    const int cells[8][2] = {{10, 5}, {12, 5}, {14, 5}, {14, 6},
                             {14, 8}, {12, 8}, {10, 8}, {10, 7}};
    for (int i = 0; i < 8; ++i) {
      // The cast matters because the line-drawing characters lie above 0x7F and would be negative
      // where char is signed.
      EXPECT_EQ(s.Get(cells[i][0], cells[i][1]),
                (Cell{static_cast<uint8_t>(expected[style][i]), 0x4E}))
          << "piece " << i;
    }
    EXPECT_EQ(s.Get(12, 6), (Cell{' ', 0x4E}));
    // Nothing outside the rectangle changes.
    for (int row = 5; row <= 8; ++row) EXPECT_EQ(Text(row, 9, 9) + Text(row, 15, 15), "..");
    EXPECT_EQ(Text(4, 9, 15), ".......");
    EXPECT_EQ(Text(9, 9, 15), ".......");
  }
}

TEST_F(WindowsTest, DrawBoxFillsFromTheMiddleOutwardsAndDrawsTheEdgesLast) {
  // One inner list per expected pause, holding the interior rows already drawn at that moment.
  struct Case {
    int y1, y2;
    std::vector<std::vector<int>> after_each_pause;
  };
  const Case cases[] = {
      {12, 14, {{13}}},                             // odd: the middle row is the one pair
      {5, 11, {{8}, {7, 8, 9}, {6, 7, 8, 9, 10}}},  // seven rows
      {5, 10, {{7, 8}, {6, 7, 8, 9}}},              // six rows: the middle pair first
      {5, 6, {}},                                   // two rows: no interior, no pause
  };
  ExplodeDelay = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y1 * 100 + c.y2);
    Fill('.', 0x07);
    console.snapshots.clear();
    DrawBox(20, c.y1, 60, c.y2, 0x1F, 1);
    ASSERT_EQ(console.snapshots.size(), c.after_each_pause.size());
    for (size_t i = 0; i < c.after_each_pause.size(); ++i) {
      // 0xBA is the left edge of style 1. The scan starts a row above the box and ends a row below
      // it, so an interior line drawn too far out would be caught as well.
      EXPECT_EQ(InteriorRows(console.snapshots[i], 20, c.y1 - 1, c.y2 + 1, 0xBA),
                c.after_each_pause[i]);
      EXPECT_EQ(console.snapshots[i].Get(20, c.y1).ch, '.');  // edges come after the interior
      EXPECT_EQ(console.snapshots[i].Get(20, c.y2).ch, '.');
    }
    EXPECT_EQ(Text(c.y1, 20, 21), "\xC9\xCD");
    EXPECT_EQ(Text(c.y2, 59, 60), "\xCD\xBC");
    EXPECT_EQ(Text(c.y1 - 1, 19, 61), std::string(43, '.'));
    EXPECT_EQ(Text(c.y2 + 1, 19, 61), std::string(43, '.'));
  }
  // The delay total runs on across the cases, as clearing the snapshots does not reset it: 10 ms
  // times 1, 3, 2 and 0 pauses makes 60.
  EXPECT_EQ(console.delayed_ms, 10 * (1 + 3 + 2));
}

TEST_F(WindowsTest, CloseWindowRestoresFromTheEdgesInwards) {
  Fill('.', 0x07);
  ExplodeDelay = 10;
  OpenWindow(20, 12, 60, 14, 0x1F, 5);
  // Opening pauses too, so its snapshots are dropped to leave just those of the close.
  console.snapshots.clear();
  CloseWindow();
  // Rows 12 and 14 first, then row 13 (as the last pair, the middle row twice).
  ASSERT_EQ(console.snapshots.size(), 2u);
  EXPECT_EQ(console.snapshots[0].Get(30, 12).ch, '.');
  EXPECT_EQ(console.snapshots[0].Get(30, 14).ch, '.');
  EXPECT_EQ(console.snapshots[0].Get(20, 13).ch, 0xB3);
  EXPECT_EQ(console.snapshots[1].Get(20, 13).ch, '.');

  OpenWindow(10, 5, 30, 10, 0x1F, 2);
  console.snapshots.clear();
  CloseWindow();
  ASSERT_EQ(console.snapshots.size(), 3u);
  // Rows 5 to 10 are restored in the pairs 5 and 10, 6 and 9, 7 and 8, so the rows still showing
  // the box shrink from four to two to none.
  EXPECT_EQ(InteriorRows(console.snapshots[0], 10, 5, 10, 0xB3), (std::vector<int>{6, 7, 8, 9}));
  EXPECT_EQ(InteriorRows(console.snapshots[1], 10, 5, 10, 0xB3), (std::vector<int>{7, 8}));
  EXPECT_EQ(InteriorRows(console.snapshots[2], 10, 5, 10, 0xB3), (std::vector<int>{}));
}

// ExplodeDelay is not set here, so the test depends on it being zero on entry.
TEST_F(WindowsTest, NoPauseWithoutExplodeDelay) {
  OpenWindow(1, 1, 80, 24, 0x1F, 4);
  CloseWindow();
  EXPECT_TRUE(console.snapshots.empty());
  EXPECT_EQ(console.delayed_ms, 0);
}

TEST_F(WindowsTest, NestedWindowsClosedInTurnLeaveEverythingAsItWas) {
  Fill('x', 0x2A);
  ASSERT_TRUE(Window(5, 3, 70, 20));
  GotoXY(7, 4);
  SetTextAttr(0x35);
  // A full copy, taken after the cursor and attribute are set, for the cell-by-cell comparison at
  // the end.
  const Screen before = console.screen();

  OpenWindow(10, 5, 40, 12, 0x1F, 1);
  EXPECT_EQ(WindowDepth(), 1);
  // The output window becomes the inside of the box, one cell in from each edge, and cursor
  // positions count from its top-left corner.
  EXPECT_EQ(console.screen().Window(), (Rect{11, 6, 39, 11}));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(TextAttr(), 0x1F);
  Write("inside");
  OpenWindow(30, 8, 60, 16, 0x4F, 2);
  EXPECT_EQ(WindowDepth(), 2);
  // Moves the cursor inside the inner window, so that finding it at column 7 after the close
  // proves it was restored.
  GotoXY(3, 2);
  CloseWindow();
  EXPECT_EQ(console.screen().Window(), (Rect{11, 6, 39, 11}));
  EXPECT_EQ(WhereX(), 7);  // "inside" left the cursor after its sixth character
  EXPECT_EQ(TextAttr(), 0x1F);
  EXPECT_EQ(Text(6, 11, 16), "inside");
  CloseWindow();

  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(WindowTop(), nullptr);
  EXPECT_EQ(console.screen().Window(), (Rect{5, 3, 70, 20}));
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 4);
  EXPECT_EQ(TextAttr(), 0x35);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col)
      ASSERT_EQ(console.screen().Get(col, row), before.Get(col, row));
  }
}

TEST_F(WindowsTest, CloseWindowWithAnEmptyStackChangesNothing) {
  Fill('x', 0x2A);
  ASSERT_TRUE(Window(5, 3, 70, 20));
  GotoXY(7, 4);
  CloseWindow();
  EXPECT_EQ(console.screen().Window(), (Rect{5, 3, 70, 20}));
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(Text(1), std::string(80, 'x'));
}

TEST_F(WindowsTest, BoxesWithoutAnInsideKeepTheOutputWindow) {
  Fill('.', 0x07);
  ASSERT_TRUE(Window(1, 1, 80, 24));
  // A one-row window: the top line, then the bottom line over it; the window stays.
  OpenWindow(1, 3, 80, 3, 0x1F, 1);
  EXPECT_EQ(console.screen().Window(), (Rect{1, 1, 80, 24}));
  // These are the bottom-left characters of style 1, which shows that the bottom line was drawn
  // last.
  EXPECT_EQ(Text(3, 1, 2), "\xC8\xCD");
  EXPECT_EQ(Text(2), std::string(80, '.'));
  EXPECT_EQ(Text(4), std::string(80, '.'));
  // Two columns wide: interior lines of just the two edges.
  OpenWindow(10, 5, 11, 8, 0x1F, 2);
  EXPECT_EQ(console.screen().Window(), (Rect{1, 1, 80, 24}));
  EXPECT_EQ(Text(6, 9, 12), ".\xB3\xB3.");
  EXPECT_EQ(Text(5, 9, 12), ".\xDA\xBF.");
  CloseWindow();
  CloseWindow();
  EXPECT_EQ(Text(3), std::string(80, '.'));
  EXPECT_EQ(Text(6), std::string(80, '.'));
}

TEST_F(WindowsTest, DirectWritesIgnoreWindowCursorAndAttribute) {
  ASSERT_TRUE(Window(30, 10, 40, 12));
  GotoXY(2, 2);
  SetTextAttr(0x70);
  WriteAt(1, 1, 0x1E, "hello");
  WriteAt(5, 2, 0x1E, "");
  EXPECT_EQ(Text(1, 1, 6), "hello ");
  EXPECT_EQ(console.screen().Get(1, 1), (Cell{'h', 0x1E}));
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(TextAttr(), 0x70);

  // Like video memory, a text past column 80 goes on in the next row; past the grid it is lost.
  WriteAt(78, 3, 0x07, "abcde");
  EXPECT_EQ(Text(3, 78, 80) + Text(4, 1, 2), "abcde");
  // Only two cells remain from column 79 of row 25, so the z is dropped.
  WriteAt(79, 25, 0x07, "xyz");
  EXPECT_EQ(Text(25, 79, 80), "xy");

  // Columns 20 to 60 are 41 wide; 11 characters leave 30, hence 15 on each side and a start at
  // column 35.
  WriteCentered(20, 60, 13, 0x1F, "eleven char");
  EXPECT_EQ(Text(13, 35, 45), "eleven char");
  EXPECT_EQ(Text(13, 34, 34), " ");
  WriteScreenCentered(14, 0x0E, 0x01, "ten chars!");
  // Ten characters in 80 columns start at 35, leaving 34 columns before and 36 after.
  EXPECT_EQ(Text(14, 35, 44), "ten chars!");
  // Foreground 0x0E goes in the low four bits and background 0x01 in the high four, giving 0x1E.
  EXPECT_EQ(console.screen().Get(35, 14).attr, 0x1E);

  Fill('q', 0x07);
  PaintAttr(2, 79, 7, 0x4F);
  int painted = 0;
  for (int col = 1; col <= 80; ++col) painted += console.screen().Get(col, 7).attr == 0x4F;
  EXPECT_EQ(painted, 78);
  EXPECT_EQ(console.screen().Get(1, 7).attr, 0x07);
  EXPECT_EQ(Text(7), std::string(80, 'q'));
}

TEST_F(WindowsTest, SaveAndClearScreenAndShowMessage) {
  Fill('x', 0x2A);
  SaveAndClearScreen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Text(row), std::string(80, ' '));
  EXPECT_EQ(console.screen().Get(1, 1).attr, 0x0F);
  EXPECT_EQ(console.screen().Window(), (Rect{2, 2, 79, 24}));
  EXPECT_EQ(console.screen().CursorColumn(), 2);
  EXPECT_EQ(console.screen().CursorRow(), 2);

  ShowMessage("Hanging up...");
  EXPECT_EQ(Text(12, 20, 21), "\xDA\xC4");
  EXPECT_EQ(Text(14, 59, 60), "\xCD\xBC");
  // The inside is 39 wide, so the 13-character message gets 13 blanks on either side and starts at
  // column 34.
  EXPECT_EQ(Text(13, 20, 60),
            "\xB3" + std::string(13, ' ') + "Hanging up..." + std::string(13, ' ') + "\xBA");
  EXPECT_EQ(console.screen().Get(34, 13), (Cell{'H', 0x1F}));
  // The saved screen takes a stack level of its own below the message box, so two closes are
  // needed to bring back the original picture.
  EXPECT_EQ(WindowDepth(), 2);
  CloseWindow();
  CloseWindow();
  EXPECT_EQ(Text(13), std::string(80, 'x'));
  EXPECT_EQ(console.screen().Get(1, 1).attr, 0x2A);
}

}  // namespace
}  // namespace harbelin
