// The scrollback viewer (F7) and the ANSI-BBS switch (F8) in the terminal loop, with a board on a
// synchronous line: what the viewer shows, what arrives meanwhile, what the board is answered.
#include "core/screen_commands.h"

#include "core/terminal_fixture.h"
#include "session/line_receiver.h"

namespace harbelin {
namespace {

class ScreenCommandsTest : public TerminalTest {
 protected:
  // Lines "line 1" ... "line n", each ended by CR LF.
  void ReceiveLines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    Receive(text);
  }
  // Row `row` of the screen as the program showed it at its key read number `read`.
  std::string RowAtKey(size_t read, int row) const {
    return console_.rows_at_key.at(read).at(static_cast<size_t>(row - 1));
  }
  const Scrollback& Kept() { return console_.scrollback(); }
};

TEST_F(ScreenCommandsTest, TheViewerGoesBackToLineOneFindsAndTheBoardGoesOnMeanwhile) {
  ReceiveLines(500);
  ASSERT_EQ(Kept().Size(), 477u);  // lines 478 to 500 are still on rows 1 to 23
  ASSERT_EQ(console_.RowText(23).substr(0, 8), "line 500");
  // The viewer opens; while it waits for a key the board sends two lines, and then the user
  // goes to the top, looks for "LINE 250" and leaves.
  int waits = 0;
  console_.on_wait = [&] {
    if (++waits == 1) {
      line_->incoming += "late 1\r\nlate 2\r\n";
      uart_->Pump();
    } else if (waits == 2) {
      console_.Extended(scan::kHome);
      console_.Type("fLINE 250\r");
      console_.Key(27);
    }
  };
  console_.Extended(scan::kF7);
  Run();
  // Key reads: F7 (two), Home (two), then F.
  ASSERT_GE(console_.rows_at_key.size(), 6u);
  EXPECT_EQ(RowAtKey(4, 1).substr(0, 7), "line 1 ");
  EXPECT_EQ(RowAtKey(4, 23).substr(0, 8), "line 23 ");
  EXPECT_EQ(RowAtKey(4, 24).substr(0, 32), " Scrollback 1-23 of 503 \xB3 PgUp P");
  // At the Esc: the line found on top, and the live screen still behind the viewer.
  const size_t last = console_.rows_at_key.size() - 1;
  EXPECT_EQ(RowAtKey(last, 1).substr(0, 9), "line 250 ");
  EXPECT_EQ(RowAtKey(last, 24).substr(0, 31), " Found \"LINE 250\" on line 250 \xB3");
  // Closed: the live screen again, with what came meanwhile, and nothing was lost.
  EXPECT_EQ(console_.RowText(21).substr(0, 9), "line 500 ");
  EXPECT_EQ(console_.RowText(22).substr(0, 7), "late 1 ");
  EXPECT_EQ(console_.RowText(23).substr(0, 7), "late 2 ");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 24);
  EXPECT_EQ(Kept().Size(), 479u);
  EXPECT_EQ(RecentText().substr(64), "late 1\r\nlate 2\r\n");
  EXPECT_EQ(Sent(), "");  // no key reached the board
}

// Alt-C and form feed clear only the screen, and a 25/50-line switch keeps the rows too.
TEST_F(ScreenCommandsTest, ClearingAndTheLineSwitchKeepTheScrollback) {
  ReceiveLines(30);
  ASSERT_EQ(Kept().Size(), 7u);
  console_.Extended(scan::kAltC);
  Run();
  Receive("\f");
  console_.Extended(scan::kAltV);
  Run();
  EXPECT_EQ(Scr().Rows(), 50);
  EXPECT_EQ(Kept().Size(), 7u);
  console_.Extended(scan::kF7);
  console_.Extended(scan::kHome);
  console_.Key(27);
  Run();
  EXPECT_EQ(RowAtKey(console_.rows_at_key.size() - 1, 1).substr(0, 7), "line 1 ");
}

// A board asks where the cursor is (boards size the screen so): answered in the ANSI-BBS
// rendering only.
TEST_F(ScreenCommandsTest, ACursorReportIsAnsweredInTheBbsRenderingOnly) {
  Receive("\x1b[255;255H\x1b[6n");
  EXPECT_EQ(Sent(), "");
  TheReceiver().SetMode(AnsiMode::kBbs, Scr());
  Receive("\x1b[255;255H\x1b[6n");
  EXPECT_EQ(Sent(), "\x1b[24;80R");
  Receive("\x1b[3;7H\x1b[6n");
  EXPECT_EQ(Sent(), "\x1b[3;7R");
}

TEST_F(ScreenCommandsTest, F8SwitchesTheRenderingKeepsItAndShowsItOnTheStatusLine) {
  Config().StatusLine = true;
  const uint8_t status = Config().StatusColor;
  console_.Extended(scan::kF8);
  Run();
  EXPECT_EQ(TheReceiver().Mode(), AnsiMode::kBbs);
  EXPECT_EQ(ReadWholeFile("harbelin.ans"), "bbs\r\n");
  EXPECT_EQ(console_.RowText(25).substr(51, 5), " BBS ");
  EXPECT_EQ(At(53, 25).attr, status);
  Receive("\x1b[100CX");
  EXPECT_EQ(At(80, 1).ch, 'X');  // clamped at the edge, as a board of today means it
  // Again, from the Screen menu: back to classic, the columns blank as they always were.
  console_.Extended(scan::kF10);
  console_.Type("sa");
  console_.Key(27);
  Run();
  EXPECT_EQ(TheReceiver().Mode(), AnsiMode::kClassic);
  EXPECT_EQ(ReadWholeFile("harbelin.ans"), "classic\r\n");
  EXPECT_EQ(console_.RowText(25).substr(51, 5), "     ");
  EXPECT_EQ(At(53, 25).attr, status & 0xF0);
}

// The mode cannot be kept (harbelin.ans is a folder): a box says so, the switch still holds.
TEST_F(ScreenCommandsTest, AModeThatCannotBeKeptIsSaidInABox) {
  fs::create_directory("harbelin.ans");
  console_.Extended(scan::kF8);
  console_.Key(13);  // the failure box's key
  Run();
  EXPECT_EQ(TheReceiver().Mode(), AnsiMode::kBbs);
  bool boxed = false;
  for (const auto& rows : console_.rows_at_key) {
    for (const std::string& row : rows) boxed |= row.find("Cannot keep the mode") != row.npos;
  }
  EXPECT_TRUE(boxed);
  EXPECT_TRUE(fs::is_directory("harbelin.ans"));
}

}  // namespace
}  // namespace harbelin
