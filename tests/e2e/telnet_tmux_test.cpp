// Telnet calls of the built-in modem as the user meets them, with the real binary in tmux and a
// board on the loopback that the test drives byte by byte.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "harbelin_tmux_fixture.h"
#include "support/loopback.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

// A telnet server as bare as can be: it accepts one caller, ignores what the caller says and
// sends what the test gives it, urgent bytes included.
class SynchBoard {
 public:
  SynchBoard() : listener_(ListenOnLoopback(&port_)) {}
  uint16_t port() const { return port_; }

  bool Accept() {
    pollfd p{listener_.get(), POLLIN, 0};
    if (poll(&p, 1, kDeadlineMs) != 1) return false;
    caller_.Reset(accept(listener_.get(), nullptr, nullptr));
    return static_cast<bool>(caller_);
  }
  bool Send(const std::string& bytes, int flags = 0) {
    return send(caller_.get(), bytes.data(), bytes.size(), flags | MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // What inetutils telnetd sends when it flushes its output (after a Ctrl-C, or when a program
  // on its pty ends): IAC alone as urgent data, then DM in the stream.
  bool SendSynch() {
    if (!Send("\xFF", MSG_OOB)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // two segments, as it sends
    return Send("\xF2");
  }

 private:
  uint16_t port_ = 0;
  UniqueFd listener_, caller_;
};

// The Synch of a server that flushes shows nothing: no "≥" (the DM byte, 0xF2) on the screen
// nor in the capture, and the text around it arrives whole.
TEST_F(HarbelinTmuxTest, ATelnetServersSynchNeverShows) {
  SynchBoard board;
  Start();
  ASSERT_TRUE(PassSplash());
  pane_->Literal("ATDT 127.0.0.1:" + std::to_string(board.port()));
  pane_->Keys("Enter");
  ASSERT_TRUE(board.Accept());
  ASSERT_TRUE(pane_->WaitForText("CONNECT 2400")) << pane_->History();
  pane_->Keys("C-Home");
  ASSERT_TRUE(WaitForBox("Write to what filename? capture.txt")) << pane_->History();
  pane_->Keys("Enter");
  ASSERT_TRUE(WaitBoxGone("Write to what filename?"));

  std::string sent;
  for (const std::string& line : {"$ sz report.txt\r\n"s, "^C\r\n$ "s, "ls\r\nreport.txt\r\n$ "s}) {
    ASSERT_TRUE(board.Send(line));
    sent += line;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(board.SendSynch());
  }
  ASSERT_TRUE(board.Send("done\r\n"));
  sent += "done\r\n";
  ASSERT_TRUE(pane_->WaitForText("done")) << pane_->History();
  EXPECT_FALSE(Contains(pane_->History(), "≥")) << pane_->History();
  EXPECT_TRUE(Contains(pane_->History(), "$ ls\nreport.txt\n$ done")) << pane_->History();
  pane_->Keys("C-Home");
  EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(dir_ / "capture.txt") == sent; }))
      << ReadWholeFile(dir_ / "capture.txt");
}

// The board is told the rows it may write: the output window, without the status line. A board
// on line hears each change, whether setup switches the status line or Alt-V the screen lines.
TEST_F(HarbelinTmuxTest, ATelnetBoardIsToldTheRowsAboveTheStatusLine) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.StatusLine = false; }));
  board_.emplace(TestBoard::Telnet::kWindowSize);
  Start("", {.rows = 51});
  ASSERT_TRUE(PassSplash());
  pane_->Literal("ATDT 127.0.0.1:" + std::to_string(board_->port()));
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForText("CONNECT 2400")) << pane_->History();
  ASSERT_TRUE(board_->WaitWindowSize(80, 25)) << board_->WindowSizes().size();

  // Switches the status line in setup's miscellaneous questions, leaving without saving.
  auto switch_status_line = [&](const std::string& answer, const std::string& shown) {
    pane_->Keys("M-s");
    ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(2), "[Setup]"); })) << pane_->History();
    pane_->Keys("m");
    ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(22), "Do you have call waiting?"); }));
    pane_->Literal("n5");
    pane_->Keys("Enter");
    pane_->Literal(answer + "nnnnnn");
    ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(7), shown); })) << pane_->History();
    pane_->Keys("Escape");
    ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(22), "Save these changes? (Y/n)"); }));
    pane_->Keys("n");
  };
  switch_status_line("y", "Status line: ON");
  EXPECT_TRUE(board_->WaitWindowSize(80, 24)) << pane_->History();
  pane_->Keys("M-v");
  EXPECT_TRUE(board_->WaitWindowSize(80, 49));
  EXPECT_TRUE(WaitUntil([&] { return pane_->Row(50).starts_with(" Harbelin │ On-Line"); }))
      << pane_->History();
  pane_->Keys("M-v");
  EXPECT_TRUE(board_->WaitWindowSize(80, 24));
  switch_status_line("n", "Status line: OFF");
  EXPECT_TRUE(board_->WaitWindowSize(80, 25));
  EXPECT_EQ(board_->WindowSizes(),
            (std::vector<std::pair<int, int>>{{80, 25}, {80, 24}, {80, 49}, {80, 24}, {80, 25}}));
}

}  // namespace
}  // namespace harbelin
