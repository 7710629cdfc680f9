#include "ui/menus.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "ui_fixture.h"

namespace harbelin {
namespace {

constexpr uint8_t kNormal = 0x1F, kBar = 0x0F;

class MenusTest : public UiTest {
 protected:
  MenusTest() {
    Fill('.', 0x07);
    SetTextAttr(0x35);
  }
  // The attribute of the first cell of each item line of a pull-down menu at (col, row).
  std::vector<uint8_t> LineAttrs(const Screen& s, int col, int row, int count) const {
    std::vector<uint8_t> attrs;
    for (int i = 1; i <= count; ++i) attrs.push_back(s.Get(col + 1, row + i).attr);
    return attrs;
  }
  const MenuRecord baud_ = MakeMenu("Baud", {"  [3]00", " [1]200", " [2]400"}, "312");
};

TEST_F(MenusTest, PullDownFrameFitsTheLongestItemOrTheTitle) {
  struct Case {
    MenuRecord menu;
    int frame_width;
  };
  const Case cases[] = {
      {MakeMenu("Setup", {"Abcd", "Ab"}, "AB"), 10},  // title + 2 = 7 > 4
      {MakeMenu("Setup", {"Abcd", "Abcdefghijkl"}, "AB"), 15},
  };
  for (const Case& c : cases) {
    Fill('.', 0x07);
    console.Type("\x1b");
    int choice = -1;
    PullDownMenu(5, 2, kNormal, kBar, c.menu, choice, false);
    EXPECT_EQ(choice, 0);
    const int right = 5 + c.frame_width - 1;
    EXPECT_EQ(Text(2, 4, right + 1),
              ".\xD6[Setup]" + std::string(c.frame_width - 9, '\xC4') + "\xB7.");
    EXPECT_EQ(Text(5, 4, right + 1), ".\xD3" + std::string(c.frame_width - 2, '\xC4') + "\xBD.");
    EXPECT_EQ(Text(3, 6, 9), "Abcd");
    EXPECT_EQ(Text(6), std::string(80, '.'));
    // The bar covers the item padded to the width, not the cell before the right edge.
    EXPECT_EQ(console.screen().Get(6 + c.frame_width - 4, 3).attr, kBar);
    EXPECT_EQ(console.screen().Get(6 + c.frame_width - 3, 3).attr, kNormal);
    EXPECT_EQ(WindowDepth(), 1);  // close false: still open after Esc
    CloseWindow();
    EXPECT_EQ(Text(2), std::string(80, '.'));
  }
}

TEST_F(MenusTest, PullDownKeys) {
  struct Case {
    std::string keys;
    int choice;
  };
  const Case cases[] = {
      {"\r", 1},
      {std::string("\0\x48\r", 3), 3},              // Up on the first item goes to the last
      {std::string("\0\x50\0\x50\0\x50\r", 7), 1},  // Down on the last goes to the first
      {"2", 3},                                     // a hot letter chooses at once
      {std::string("x\0\x4B\0\x4D\r", 6), 1},       // no hot letter, Left and Right: nothing
      {std::string("\0\x50\x1b", 3), 0},            // Esc, whatever is highlighted
  };
  for (const Case& c : cases) {
    console.Type(c.keys);
    int choice = -1;
    PullDownMenu(20, 7, kNormal, kBar, baud_, choice, true);
    EXPECT_EQ(choice, c.choice) << c.keys.size();
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(WindowDepth(), 0);
    EXPECT_EQ(TextAttr(), 0x35);
    EXPECT_EQ(Text(8), std::string(80, '.'));
  }
}

TEST_F(MenusTest, PullDownBarFollowsTheArrows) {
  console.Extended(scan::kDown);
  console.Type("\r");
  int choice = 0;
  PullDownMenu(20, 7, kNormal, kBar, baud_, choice, false);
  ASSERT_EQ(console.at_keys.size(), 3u);
  EXPECT_EQ(LineAttrs(console.at_keys[0], 20, 7, 3),
            (std::vector<uint8_t>{kBar, kNormal, kNormal}));
  EXPECT_EQ(LineAttrs(console.at_keys[2], 20, 7, 3),
            (std::vector<uint8_t>{kNormal, kBar, kNormal}));
  EXPECT_EQ(Text(9, 21, 28), " [1]200 ");
  EXPECT_EQ(choice, 2);
  CloseWindow();
}

TEST_F(MenusTest, HotLettersIgnoreCaseAndTheLastRepeatWins) {
  const MenuRecord menu = MakeMenu("Dup", {"[A]lpha", "[B]eta", "[b]ravo"}, "aBb");
  const std::pair<const char*, int> cases[] = {{"A", 1}, {"b", 3}, {"B", 3}};
  for (auto [keys, expected] : cases) {
    console.Type(keys);
    int choice = 0;
    PullDownMenu(1, 1, kNormal, kBar, menu, choice, true);
    EXPECT_EQ(choice, expected) << keys;
  }
}

TEST_F(MenusTest, MenuBarLaysItemsOutFromColumnTwo) {
  const MenuRecord menu = MakeMenu("", {"File", "Dial", "eXit"}, "FDX");
  console.Extended(scan::kRight);
  console.Type("\r");
  int choice = 1;  // the row
  MenuBar(menu, choice, false);
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(Text(1), "  File  Dial  eXit " + std::string(61, ' '));
  const Screen& first = console.at_keys.front();
  EXPECT_EQ(first.Get(1, 1).attr, kNormal);
  EXPECT_EQ(first.Get(2, 1).attr, kBar);  // " File " chosen, blanks included
  EXPECT_EQ(first.Get(7, 1).attr, kBar);
  EXPECT_EQ(first.Get(8, 1).attr, kNormal);
  EXPECT_EQ(console.screen().Get(8, 1).attr, kBar);
  EXPECT_EQ(console.screen().Get(2, 1).attr, kNormal);
  EXPECT_EQ(WindowDepth(), 1);
  EXPECT_EQ(TextAttr(), 0x35);
  CloseWindow();
  EXPECT_EQ(Text(1), std::string(80, '.'));
}

TEST_F(MenusTest, MenuBarKeys) {
  const MenuRecord menu = MakeMenu("", {"File", "Dial", "Screen", "eXit"}, "FDSX");
  struct Case {
    std::string keys;
    int choice;
  };
  const Case cases[] = {
      {std::string("\0\x50", 2), 1},    // Down opens the highlighted item
      {std::string("\0\x4B\r", 3), 4},  // Left from the first wraps to the last
      {std::string("\0\x4B\0\x4D\0\x4D\r", 7), 2},
      {std::string("\0\x48\r", 3), 1},  // Up does nothing
      {"x", 4},
      {std::string("\0\x4D\x1b", 3), 0},
  };
  for (const Case& c : cases) {
    // "x" alone is the hot letter of eXit; any other letter would wait for more keys.
    console.Type(c.keys);
    int choice = 3;
    MenuBar(menu, choice, true);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(Text(3), std::string(80, '.'));
  }
}

}  // namespace
}  // namespace harbelin
