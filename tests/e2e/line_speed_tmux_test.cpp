// Line speed emulation as the user meets it: the real binary in tmux, called to a telnet board
// on the loopback through the built-in modem. The board's text comes at the line's pace, with
// the status line's mark, until F9 lets the rest come at once; a ZModem download the board
// starts runs at full speed all the same.
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "e2e/harbelin_tmux_fixture.h"

namespace harbelin {
namespace {

class LineSpeedTmuxTest : public HarbelinTmuxTest {
 protected:
  // Harbelin started with `setting` (and the status line on), past the splash, and connected to
  // the board.
  ::testing::AssertionResult CallBoard(const Setting& setting) {
    if (!fs::exists(dir_ / "harbelin.cnf")) {
      if (auto made = MakeConfig([](ConfigRecord& c) { c.StatusLine = true; }); !made) return made;
    }
    Start("", setting);
    if (auto passed = PassSplash(); !passed) return passed;
    pane_->Literal("ATDT 127.0.0.1:" + std::to_string(board_->port()));
    pane_->Keys("Enter");
    if (pane_->WaitForText("CONNECT 2400")) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no connection:\n" << pane_->History();
  }
  bool StatusShows(const std::string& speed) const {
    return WaitUntil([&] { return Contains(pane_->Row(25), speed); });
  }
};

// At 2400 bps the board's 4800 letters take twenty seconds: the first of them show while the
// last is still far off. F9 switches the pace off, and the rest is there at once.
TEST_F(LineSpeedTmuxTest, TheBoardsTextComesAtTheLinesPaceUntilF9) {
  for (const Setting& setting :
       {Setting{.env = {"HARBELIN_LINE_SPEED=on"}}, Setting{.args = {"--line-speed"}}}) {
    SCOPED_TRACE(setting.args.empty() ? "HARBELIN_LINE_SPEED=on" : "--line-speed");
    board_.emplace(TestBoard::Telnet::kBinary);
    ASSERT_TRUE(CallBoard(setting));
    EXPECT_TRUE(StatusShows("2400≈│")) << pane_->Row(25);
    std::string text;
    for (int i = 0; i < 4800; ++i) text.push_back(static_cast<char>('A' + i % 26));
    board_->Send(text + "THE-END");
    ASSERT_TRUE(pane_->WaitForText("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) << pane_->History();
    EXPECT_FALSE(Contains(pane_->History(), "THE-END")) << pane_->History();
    pane_->Keys("F9");
    ASSERT_TRUE(WaitForBox("Line speed emulation is now off."));
    EXPECT_TRUE(pane_->WaitForText("THE-END")) << pane_->History();
    EXPECT_TRUE(StatusShows("2400 │")) << pane_->Row(25);
    pane_->Keys("M-x");
    ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)?"));
    pane_->Keys("y");
    EXPECT_EQ(ExitCode(), 0);
    pane_.reset();
    board_.reset();
  }
}

// The board's sz starts the download at once; rz gets the file through the relay at full speed,
// where the pace of 2400 bps would take it over ten minutes.
TEST_F(LineSpeedTmuxTest, ADownloadIsNotPaced) {
  if (access("/usr/bin/rz", X_OK) != 0 || access("/usr/bin/sz", X_OK) != 0) {
    GTEST_SKIP() << "lrzsz is not installed";
  }
  std::string file(200 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : file) c = static_cast<char>(random());
  fs::create_directory(dir_ / "board");
  WriteWholeFile(dir_ / "board" / "art.bin", file);
  const fs::path bat = dir_ / "zdown.bat";
  WriteWholeFile(bat, "#!/bin/sh\nexec rz -R -E\n");
  chmod(bat.c_str(), 0755);
  board_.emplace(TestBoard::Telnet::kBinary);
  board_->RunForCallers(
      {"sh", "-c", "cd " + ShellQuote((dir_ / "board").string()) + " && exec sz -q art.bin"});
  ASSERT_TRUE(CallBoard(Setting{.args = {"--line-speed"}}));
  EXPECT_EQ(board_->WaitProgram(), 0);
  EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(dir_ / "downloads" / "art.bin") == file; }))
      << pane_->History();
}

}  // namespace
}  // namespace harbelin
