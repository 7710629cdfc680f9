// What arrives on a line as the user meets it, with the real binary in tmux: floods that pass
// through the whole receive ring, and a board that hangs up while its SSH call asks the user.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "harbelin_tmux_fixture.h"
#include "support/test_sshd.h"

namespace harbelin {
namespace {

// A flood three and a half times the 8 KiB receive ring that comes while a box holds the
// foreground: the ring fills across its end, then wraps round it again and again as the terminal
// catches up. The screen shows the flood's last lines and the capture holds every byte, in order.
TEST_F(HarbelinTmuxTest, AFloodThroughTheWholeReceiveRingArrivesExactly) {
  ASSERT_TRUE(StartOnTcpBoard());
  board_->Send("a few bytes first, so that the ring's start is not its first cell\r\n");
  ASSERT_TRUE(pane_->WaitForText("a few bytes first")) << pane_->History();
  std::string flood;
  char line[64];
  for (int i = 1; i <= 1000; ++i) {
    std::snprintf(line, sizeof line, "line %04d of the flood, %s|\r\n", i,
                  std::string(static_cast<size_t>(i % 7), '*').c_str());
    flood += line;
  }
  ASSERT_GT(flood.size(), 3 * 8192u);
  pane_->Keys("C-Home");
  ASSERT_TRUE(WaitForBox("Write to what filename? capture.txt")) << pane_->History();
  board_->Send(flood);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the ring fills meanwhile
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForRow(24, "line 1000 of the flood, ******|")) << pane_->History();
  for (int row = 1; row <= 23; ++row) {
    const int i = 1000 - 24 + row;
    std::snprintf(line, sizeof line, "line %04d of the flood, %s|", i,
                  std::string(static_cast<size_t>(i % 7), '*').c_str());
    EXPECT_EQ(pane_->Row(row), line) << pane_->History();
  }
  pane_->Keys("C-Home");
  EXPECT_TRUE(
      WaitUntil([&] { return ReadWholeFile(dir_ / "capture.txt").size() >= flood.size(); }));
  EXPECT_TRUE(ReadWholeFile(dir_ / "capture.txt") == flood)
      << ReadWholeFile(dir_ / "capture.txt").size() << " bytes of " << flood.size();
}

// A board that hangs up while its question is open in a box (its time for the login ran out):
// the box goes and the terminal says why at once, without waiting for the user's answer. Both
// kinds: whether to trust its key, and its login's prompt.
TEST_F(HarbelinTmuxTest, AnSshBoardThatHangsUpDuringItsQuestionSaysSoAtOnce) {
  if (const std::string why = TestSshd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  TestSshd sshd({.login_grace_seconds = 2});
  Start();
  ASSERT_TRUE(PassSplash());
  auto shows = [&](const std::string& text) {
    for (const std::string& row : pane_->Lines()) {
      if (Contains(row, text)) return true;
    }
    return false;
  };
  for (const std::string question : {"Trust this key and go on (Y/N)?", "Password:"}) {
    SCOPED_TRACE(question);
    pane_->Keys("M-c");  // a clear screen for each call
    ASSERT_TRUE(WaitUntil([&] { return !shows("NO CARRIER"); })) << pane_->History();
    pane_->Literal("ATDT " + sshd.Target("member"));
    pane_->Keys("Enter");
    ASSERT_TRUE(WaitUntil([&] { return shows(question); })) << pane_->History();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return shows("NO CARRIER"); }, 10000)) << pane_->History();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_TRUE(shows("SSH: the board hung up.")) << pane_->History();
    EXPECT_FALSE(shows(question)) << pane_->History();
    WriteWholeFile(dir_ / "harbelin.known_hosts", sshd.KnownHostsLine() + "\n");
  }
}

}  // namespace
}  // namespace harbelin
