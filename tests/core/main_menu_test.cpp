// The main menu: every choice carries out its key command and the bar comes back until Esc.
#include "core/main_menu.h"

#include "core/terminal_fixture.h"
#include "messages/borders.h"

namespace harbelin {
namespace {

using MainMenuTest = TerminalTest;

constexpr std::string_view kBar = " Dial  File  Modem  Screen  Other  eXit ";

TEST_F(MainMenuTest, HangUpFromTheModemMenuThenTheBarComesBackUntilEsc) {
  console_.Extended(scan::kF10);
  console_.Type("mh");
  console_.Key(27);
  Run();
  EXPECT_EQ(Sent(), "+++");
  EXPECT_FALSE(TheTerminal.MenuRequest);
  EXPECT_EQ(WindowDepth(), 0);
  // The bar was read from three times: M, H in the pull-down, and Esc on the bar come back.
  ASSERT_EQ(console_.top_row_at_key.size(), 5u);  // F10 (2 codes), M, H, Esc
  EXPECT_EQ(console_.top_row_at_key[4].substr(1, kBar.size()), kBar);
}

TEST_F(MainMenuTest, EscInAPullDownBringsTheBarBackAtDial) {
  console_.Extended(scan::kF10);
  console_.Type("f");
  console_.Key(27);  // leaves the File menu
  console_.Key(27);  // leaves the bar
  Run();
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_FALSE(TheTerminal.MenuRequest);
  EXPECT_EQ(Sent(), "");
  const std::string& bar = console_.top_row_at_key.back();
  EXPECT_EQ(bar.substr(1, kBar.size()), kBar);
  EXPECT_EQ(Scr().Get(2, 1), (Cell{' ', 0x07}));  // the screen is back as it was
}

TEST_F(MainMenuTest, ExitRefusedFromTheBar) {
  console_.Extended(scan::kF10);
  console_.Type("xn");
  console_.Key(27);
  Run();
  EXPECT_FALSE(TheTerminal.ExitRequested);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(MainMenuTest, ToggleFromTheScreenMenuRedrawsTheBarOnTheNewScreen) {
  console_.Extended(scan::kF10);
  console_.Type("st");
  console_.Key(27);
  Run();
  EXPECT_EQ(Scr().Rows(), 50);
  EXPECT_EQ(Scr().Window(), (Rect{1, 1, 80, 49}));
  EXPECT_EQ(console_.top_row_at_key.back().substr(1, kBar.size()), kBar);
}

// Each pull-down lists the items registered for it, in their order, under its title.
TEST_F(MainMenuTest, PullDownsShowTheirItemsInOrder) {
  struct Case {
    char bar_letter;
    int column;
    std::string title;
    std::vector<std::string> items;
  } cases[] = {
      {'f', 6, "[File]", {"Upload", "Download", "OS Shell"}},
      {'m',
       14,
       "[Modem]",
       {"Hang up", "Local Echo", "Add Linefeeds", "Sent init. string", "Baud Rate"}},
      {'s', 21, "[Screen]", {"Clear", "Toggle 25/50", "Quotes", "Scrollback", "ANSI-BBS mode"}},
      {'o',
       29,
       "[Miscelaneous]",
       {"Tag line", "toggle Printer", "Vosslett", "ANSI Codes", "Foreign letters"}},
  };
  for (const Case& c : cases) {
    console_.rows_at_key.clear();
    console_.Extended(scan::kF10);
    console_.Type(std::string(1, c.bar_letter));
    console_.Key(27);
    console_.Key(27);
    Run();
    // As the pull-down waited for its Esc: the fourth key read.
    ASSERT_GE(console_.rows_at_key.size(), 4u) << c.title;
    const std::vector<std::string>& rows = console_.rows_at_key[3];
    EXPECT_EQ(rows[1].substr(c.column, c.title.size()), c.title);
    for (size_t i = 0; i < c.items.size(); ++i)
      EXPECT_EQ(rows[2 + i].substr(c.column, c.items[i].size()), c.items[i]) << c.title;
  }
}

TEST_F(MainMenuTest, LocalEchoAndLineFeedsFromTheModemMenu) {
  console_.Extended(scan::kF10);
  console_.Type("ml");
  console_.Type("ma");
  console_.Key(27);
  Run();
  EXPECT_TRUE(Config().LocalEcho);
  EXPECT_TRUE(Config().AddLineFeeds);
}

// The message tools from the menu: Other, ANSI Codes and Foreign letters send what was picked;
// Other, Vosslett opens the card menu, whose designer makes BORDERS.DAT; Screen, Quotes opens
// the quote menu, which sets the quote prefix.
TEST_F(MainMenuTest, MessageToolsFromTheMenu) {
  CurrentBorder.LeftSide = "|  ";
  console_.Extended(scan::kF10);
  console_.Type("oaR");                                   // ANSI Codes, red
  console_.Type("ofN");                                   // Foreign letters, N with tilde
  console_.Type("ovd" + std::string(8, '\r') + "n\x1b");  // a border designed, not saved
  console_.Type("sq\x1b");                                // the quote menu, left with Esc
  console_.Key(27);
  Run();
  EXPECT_EQ(console_.PendingKeys(), 0u);
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(Sent(), "\x1b[31m\xA5");
  EXPECT_EQ(CurrentBorder.LeftSide, ">  ");
  EXPECT_TRUE(fs::exists("BORDERS.DAT"));
}

}  // namespace
}  // namespace harbelin
