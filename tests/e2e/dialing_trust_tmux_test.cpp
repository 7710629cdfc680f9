// The board on the line is the board that was called, as a user meets it in the real program:
// loopback boards keep what they receive, and none ever gets another board's password or name,
// nor a dial command typed into its call.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harbelin_tmux_fixture.h"

namespace harbelin {
namespace {

class DialingTrustTest : public DialingTmuxTest {
 protected:
  static DialEntry Secret(const std::string& name, uint16_t port, const std::string& password) {
    DialEntry e = Board(name, "127.0.0.1:" + std::to_string(port));
    e.Password = password;
    e.SaveMacro = "$BOARD";
    return e;
  }
  bool DirectoryGone() const {
    return WaitUntil([&] { return !Contains(pane_->Row(1), "[Dialing Directory]"); });
  }
  // Alt-D, then the bar down to entry 2 and Enter, which asks about call waiting.
  ::testing::AssertionResult EnterOnTheSecond() const {
    pane_->Keys("M-d");
    if (auto shown = DirectoryShown(); !shown) return shown;
    pane_->Keys("Down");
    pane_->Keys("Enter");
    if (RowHas(22, "Disable call waiting (N/y)?")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no call-waiting question:\n" << pane_->History();
  }
  // F6 and F5 on the terminal: the board on line gets its password and its name.
  void OwnSecretsReach(const TestBoard& board, const std::string& password,
                       const std::string& name) const {
    const size_t mark = board.Received().size();
    pane_->Keys("F6");
    EXPECT_TRUE(board.WaitReceived(password + "\r", kDeadlineMs, mark)) << board.Received();
    pane_->Keys("F5");
    EXPECT_TRUE(board.WaitReceived(name, kDeadlineMs, mark)) << board.Received();
  }
};

// On line with the first board, three ways through the directory that dial nothing, then a dial
// of the second board that hangs up the first: each time F6 and F5 go to the board on line.
TEST_F(DialingTrustTest, EachBoardGetsOnlyItsOwnSecretsAndNoDialCommand) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) {
    c.CallWaiting = true;
    c.StatusLine = true;
    c.KeepLog = true;
  }));
  TestBoard alpha(TestBoard::Telnet::kBinary), bravo(TestBoard::Telnet::kBinary);
  PutDirectory({Secret("Alpha Board", alpha.port(), "alpha-pw"),
                Secret("Bravo Board", bravo.port(), "bravo-pw")});
  Start();
  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  pane_->Keys("Enter");
  ASSERT_TRUE(RowHas(22, "Disable call waiting (N/y)?")) << pane_->History();
  pane_->Keys("n");
  ASSERT_TRUE(alpha.WaitConnections(1)) << pane_->History();
  ASSERT_TRUE(DirectoryGone()) << pane_->History();
  OwnSecretsReach(alpha, "alpha-pw", "Alpha Board");

  // Esc at the call-waiting question.
  ASSERT_TRUE(EnterOnTheSecond());
  pane_->Keys("Escape");
  EXPECT_TRUE(RowHas(22, "Disable call waiting (N/y)? ")) << pane_->History();
  pane_->Keys("Escape");
  ASSERT_TRUE(DirectoryGone()) << pane_->History();
  OwnSecretsReach(alpha, "alpha-pw", "Alpha Board");

  // A manual dial of nothing.
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  pane_->Keys("m");
  ASSERT_TRUE(RowHas(21, "Enter # to manual dial:")) << pane_->History();
  pane_->Keys("Enter");
  pane_->Keys("Escape");
  ASSERT_TRUE(DirectoryGone()) << pane_->History();
  OwnSecretsReach(alpha, "alpha-pw", "Alpha Board");

  // The second board, but N at the question that the call on line brings.
  ASSERT_TRUE(EnterOnTheSecond());
  pane_->Keys("n");
  ASSERT_TRUE(WaitForBox("Hang up first? (Y/n)")) << pane_->History();
  pane_->Keys("n");
  ASSERT_TRUE(WaitBoxGone("Hang up first? (Y/n)")) << pane_->History();
  pane_->Keys("Escape");
  ASSERT_TRUE(DirectoryGone()) << pane_->History();
  EXPECT_TRUE(alpha.Connected());
  OwnSecretsReach(alpha, "alpha-pw", "Alpha Board");

  // Y: the first board is hung up and booked, then the second dialled.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // a call of a second or more
  ASSERT_TRUE(EnterOnTheSecond());
  pane_->Keys("n");
  ASSERT_TRUE(WaitForBox("Hang up first? (Y/n)")) << pane_->History();
  pane_->Keys("y");
  EXPECT_TRUE(alpha.WaitDisconnected()) << pane_->History();
  ASSERT_TRUE(bravo.WaitConnections(1)) << pane_->History();
  ASSERT_TRUE(DirectoryGone()) << pane_->History();
  OwnSecretsReach(bravo, "bravo-pw", "Bravo Board");

  for (const char* stranger : {"bravo-pw", "Bravo", "ATDT", "AT"}) {
    EXPECT_FALSE(Contains(alpha.Received(), stranger)) << stranger << ": " << alpha.Received();
  }
  for (const char* stranger : {"alpha-pw", "Alpha", "ATDT"}) {
    EXPECT_FALSE(Contains(bravo.Received(), stranger)) << stranger << ": " << bravo.Received();
  }
  const std::vector<std::string> log = SplitLines(ReadWholeFile(dir_ / "harbelin.log"));
  ASSERT_EQ(log.size(), 3u) << ReadWholeFile(dir_ / "harbelin.log");
  EXPECT_TRUE(Contains(log[0], "Connected to Alpha Board")) << log[0];
  EXPECT_TRUE(Contains(log[1], "Disconnected, elapsed time ")) << log[1];
  EXPECT_TRUE(Contains(log[2], "Connected to Bravo Board")) << log[2];
  const int seconds = Seconds(log[1].substr(log[1].size() - 9, 8));
  EXPECT_GE(seconds, 1) << log[1];
  EXPECT_EQ(static_cast<int>(Real48Seconds(Entry(0).TotalTime)), seconds);
  EXPECT_EQ(Entry(1).TimesOn, 1);
}

class DialAfterStartTest : public DialingTrustTest,
                           public ::testing::WithParamInterface<const char*> {};

// The board plays a modem that is slow to answer the init string. /DIAL= (or a script's #DIAL
// at start-up) dials only once the OK has come, and once only: the OK is not taken for the
// dial's result, so no second dial command reaches the board once it is connected.
TEST_P(DialAfterStartTest, DialsOnceTheModemHasAnsweredTheInitString) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.RedialPause = 1; }));
  board_.emplace();
  PutDirectory({Board("Modem Board", "5551234")});
  WriteWholeFile(dir_ / "dial.scr", "#DIAL 1\r\n");
  Start(TcpLine(), Setting{.args = {GetParam()}});
  ASSERT_TRUE(SplashShown());
  pane_->Keys("Space");
  ASSERT_TRUE(board_->WaitReceived(kInit + "\r")) << board_->Received();
  const size_t mark = board_->Received().find(kInit + "\r") + kInit.size() + 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(board_->Received().substr(mark), "") << "dialled before the modem answered";

  board_->Send(kInit + "\r\r\nOK\r\n");
  const std::string dial = "ATDT5551234\r";
  ASSERT_TRUE(board_->WaitReceived(dial, kDeadlineMs, mark)) << board_->Received().substr(mark);
  board_->Send(dial + "\r\nCONNECT 2400\r\n");
  board_->Send("Welcome, caller\r\n");
  ASSERT_TRUE(pane_->WaitForText("Welcome, caller")) << pane_->History();
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // past the redial pause
  EXPECT_EQ(board_->Received().substr(mark), dial);
  EXPECT_EQ(Entry(0).TimesOn, 1);
}

INSTANTIATE_TEST_SUITE_P(Options, DialAfterStartTest, ::testing::Values("/DIAL=1", "/SCRIPT=dial"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           return std::string(param_info.param[1] == 'D' ? "DialOption"
                                                                         : "ScriptDial");
                         });

}  // namespace
}  // namespace harbelin
