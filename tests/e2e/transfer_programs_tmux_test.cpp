// Transfer programs as a user meets them: the real harbelin binary in tmux on a raw TCP board,
// lrzsz's rz started by a ZModem header from the board that is then silent, and the ways out:
// Esc twice, Alt-H, the carrier lost, SIGTERM to harbelin. The keyboard stays harbelin's while
// the program runs, and what the board sent that the program did not read is shown afterwards.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "e2e/harbelin_tmux_fixture.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

// The hexadecimal ZRQINIT header with which a ZModem sender starts.
const std::string kZrqinit =
    "**\x18"
    "B00000000000000\r\x8a\x11"s;
// What rz answers to it: a ZRINIT header.
const std::string kZrinit =
    "**\x18"
    "B01"s;

class TransferProgramsTmuxTest : public HarbelinTmuxTest {
 protected:
  void SetUp() override {
    HarbelinTmuxTest::SetUp();
    if (IsSkipped()) return;
    if (access("/usr/bin/rz", X_OK) != 0) GTEST_SKIP() << "lrzsz is not installed";
  }
  // zdown.bat runs body after writing its process number to zdown.pid.
  void ZdownBat(const std::string& body) const {
    const fs::path bat = dir_ / "zdown.bat";
    WriteWholeFile(bat, "#!/bin/sh\necho $$ > " + ShellQuote((dir_ / "zdown.pid").string()) + "\n" +
                            body + "\n");
    chmod(bat.c_str(), 0755);
  }
  // Harbelin on a raw TCP board (or a telnet board called through the built-in modem), past
  // the splash, its process number known.
  ::testing::AssertionResult StartOnBoard(bool telnet = false) {
    if (telnet) {
      board_.emplace(TestBoard::Telnet::kBinary);
      StartWithPid();
      if (auto passed = PassSplash(); !passed) return passed;
      pane_->Literal("ATDT 127.0.0.1:" + std::to_string(board_->port()));
      pane_->Keys("Enter");
      if (pane_->WaitForText("CONNECT 2400")) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "no connection:\n" << pane_->History();
    }
    board_.emplace();
    StartWithPid(TcpLine());
    if (auto passed = PassSplash(); !passed) return passed;
    if (!board_->WaitReceived(kInit + "\r")) {
      return ::testing::AssertionFailure() << "no init string: " << board_->Received();
    }
    return ::testing::AssertionSuccess();
  }
  // The board sends the header and rz answers it; rz's process number.
  pid_t RzWaiting() {
    const size_t mark = board_->Received().size();
    board_->Send(kZrqinit);
    pid_t pid = 0;
    WaitUntil([&] { return (pid = std::atoi(ReadWholeFile(dir_ / "zdown.pid").c_str())) > 0; });
    if (!board_->WaitReceived(kZrinit, kDeadlineMs, mark)) return 0;
    return pid;
  }
  void UploadAfterACDuringTheMenu(bool telnet);
  static bool Gone(pid_t pid, int deadline_ms) {
    return WaitUntil([&] { return kill(pid, 0) != 0 && errno == ESRCH; }, deadline_ms);
  }
};

TEST_F(TransferProgramsTmuxTest, EscTwiceEndsRzWaitingAfterAHeaderAndKeysAreNotEchoed) {
  ZdownBat("exec rz -R -E");
  ASSERT_TRUE(StartOnBoard());
  const pid_t rz = RzWaiting();
  ASSERT_GT(rz, 0) << pane_->History();
  ASSERT_TRUE(pane_->WaitForText("Starting ZModem auto-download."));

  // Keys typed meanwhile are harbelin's: the terminal echoes none of them (PgDn showed as
  // "^[[6~"), none reaches the board, and one Esc alone does not end the transfer.
  const size_t mark = board_->Received().size();
  pane_->Keys("PgDn");
  pane_->Literal("x");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(Contains(pane_->History(), "^[")) << pane_->History();
  pane_->Keys("Escape");
  ASSERT_TRUE(pane_->WaitForText("Press Esc again to end the transfer.")) << pane_->History();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(kill(rz, 0), 0);

  pane_->Keys("Escape");
  EXPECT_TRUE(pane_->WaitForText("Transfer ended with Esc.")) << pane_->History();
  EXPECT_TRUE(Gone(rz, 5000));
  EXPECT_EQ(board_->Received().substr(mark).find('x'), std::string::npos);
  // The terminal goes on.
  board_->Send("after the transfer\r\n");
  EXPECT_TRUE(pane_->WaitForText("after the transfer")) << pane_->History();
}

TEST_F(TransferProgramsTmuxTest, AltHEndsRzAndHangsUp) {
  ZdownBat("exec rz -R -E");
  ASSERT_TRUE(StartOnBoard());
  const pid_t rz = RzWaiting();
  ASSERT_GT(rz, 0) << pane_->History();
  const size_t mark = board_->Received().size();
  pane_->Keys("M-h");
  EXPECT_TRUE(pane_->WaitForText("Transfer ended with Alt-H.")) << pane_->History();
  EXPECT_TRUE(Gone(rz, 5000));
  EXPECT_TRUE(board_->WaitReceived("+++ATH0\r", kDeadlineMs, mark)) << board_->Received();
}

TEST_F(TransferProgramsTmuxTest, CarrierLossEndsRzAtOnce) {
  ZdownBat("exec rz -R -E");
  ASSERT_TRUE(StartOnBoard());
  const pid_t rz = RzWaiting();
  ASSERT_GT(rz, 0) << pane_->History();
  board_->Drop();
  // The terminal is back within a second.
  EXPECT_TRUE(Gone(rz, 1000));
  EXPECT_TRUE(WaitUntil(
      [&] { return Contains(pane_->History(), "Transfer ended: the carrier was lost."); }, 1000))
      << pane_->History();
}

TEST_F(TransferProgramsTmuxTest, SigtermEndsRzAndThenHarbelinAtOnce) {
  ZdownBat("exec rz -R -E");
  ASSERT_TRUE(StartOnBoard());
  const pid_t rz = RzWaiting();
  ASSERT_GT(rz, 0) << pane_->History();
  ASSERT_EQ(kill(Pid(), SIGTERM), 0);
  std::string history;
  EXPECT_TRUE(WaitUntil([&] { return Contains(history = pane_->History(), "EXIT="); }, 5000))
      << history;
  EXPECT_EQ(ExitCode(), 128 + SIGTERM);
  EXPECT_TRUE(Gone(rz, 1000));
  EXPECT_TRUE(ModesRestored());
  EXPECT_EQ(pane_->Format("#{alternate_on}"), "0");
}

TEST_F(TransferProgramsTmuxTest, WhatTheProgramDidNotReadIsShownAfterIt) {
  // A download program that reads nothing and ends by itself.
  ZdownBat("while [ ! -e " + ShellQuote((dir_ / "go").string()) + " ]; do sleep 0.1; done");
  ASSERT_TRUE(StartOnBoard());
  board_->Send(kZrqinit);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "zdown.pid"); })) << pane_->History();
  board_->Send("text the program never read\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  WriteWholeFile(dir_ / "go", "");
  EXPECT_TRUE(pane_->WaitForText("text the program never read")) << pane_->History();
}

// The receiver's "C" that came while the user chose the protocol is the uploading program's:
// the first block goes out at once, not after the receiver's retry ten seconds later.
void TransferProgramsTmuxTest::UploadAfterACDuringTheMenu(bool telnet) {
  fs::copy_file(fs::path(HARBELIN_SOURCE_DIR) / "examples/transfer/xcrcup.bat",
                dir_ / "xcrcup.bat");
  WriteWholeFile(dir_ / "up.bin", std::string(1000, 'u'));
  ASSERT_TRUE(StartOnBoard(telnet));
  pane_->Keys("PgUp");
  ASSERT_TRUE(pane_->WaitForText("Uploads")) << pane_->History();
  board_->Send("C");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pane_->Literal("x");
  ASSERT_TRUE(pane_->WaitForText("Filespec:")) << pane_->History();
  const size_t mark = board_->Received().size();
  pane_->Literal("up.bin");
  pane_->Keys("Enter");
  EXPECT_TRUE(board_->WaitReceived("\x01\x01\xfe"s, 5000, mark)) << pane_->History();
  pane_->Keys("Escape");
  pane_->Keys("Escape");
  EXPECT_TRUE(pane_->WaitForText("Transfer ended with Esc.")) << pane_->History();
}

TEST_F(TransferProgramsTmuxTest, AReceiversStartDuringTheMenuStartsTheUploadOnATcpLine) {
  UploadAfterACDuringTheMenu(false);
}

TEST_F(TransferProgramsTmuxTest, AReceiversStartDuringTheMenuStartsTheUploadThroughTelnet) {
  UploadAfterACDuringTheMenu(true);
}

}  // namespace
}  // namespace harbelin
