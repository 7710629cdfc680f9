// Waits a user must be able to leave: a script's pause ended by a signal, and a send to a board
// that has stopped reading, left from the keyboard. The real harbelin binary in tmux.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "e2e/harbelin_tmux_fixture.h"
#include "gtest/gtest.h"
#include "platform/dos/dos_system.h"
#include "support/tmux_session.h"

namespace harbelin {
namespace {

class WaitsTmuxTest : public HarbelinTmuxTest {
 protected:
  // Starts harbelin as StartWithPid does, with a command line.
  void StartWithPidAndArgs(const std::string& com2, const Setting& setting) {
    StartScript("stty -a > before; sh -c " +
                ShellQuote("echo $$ > pid && exec " + Harbelin(com2, setting)) +
                "; echo EXIT=$?; stty -a > after");
  }
};

// "#DLAY -5" pauses 65 s (the product taken modulo 65536); SIGTERM or SIGHUP in the middle of it
// ends the program at once, with the terminal's modes given back and full-screen mode left.
TEST_F(WaitsTmuxTest, ASignalEndsALongScriptPauseAtOnce) {
  WriteWholeFile(dir_ / "pause.scr", "#WRITE pausing\r\n#DLAY -5\r\n#WRITE done\r\n");
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    fs::remove(dir_ / "after");
    StartWithPidAndArgs("", Setting{.args = {"/SCRIPT=pause"}});
    ASSERT_TRUE(PassSplash());
    ASSERT_TRUE(pane_->WaitForText("pausing")) << pane_->History();
    ASSERT_GT(Pid(), 0);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(Pid(), sig), 0);
    EXPECT_EQ(ExitCode(), 128 + sig) << pane_->History();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    EXPECT_TRUE(ModesRestored());
    EXPECT_EQ(pane_->Format("#{alternate_on}"), "0");
    EXPECT_FALSE(Contains(pane_->History(), "done"));
    pane_.reset();
  }
}

// A board that has stopped reading: a pty whose far end nobody reads, behind COM2, and a script
// that sends it 4 MB. The send waits for room with the line full; Esc, Alt-J or Alt-X stops the
// script with a box naming its line and the key, and Alt-X then asks whether to leave, as the
// user meant. Leaving ends the program in moments, though the line still takes nothing.
TEST_F(WaitsTmuxTest, ASendToABoardThatStopsReadingIsLeftWithEscAltJOrAltX) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string port = ptsname(master);
  std::string script = "#WRITE sending\r\n";
  const std::string line = "#SEND " + std::string(249, 'x') + "\r\n";
  while (script.size() < 4 * 1024 * 1024) script += line;
  WriteWholeFile(dir_ / "flood.scr", script);

  const std::pair<std::string, std::string> kKeys[] = {
      {"Escape", "Esc was pressed."}, {"M-j", "Alt-J was pressed."}, {"M-x", "Alt-X was pressed."}};
  for (const auto& [key, reason] : kKeys) {
    SCOPED_TRACE(key);
    StartWithPidAndArgs(port, Setting{.args = {"/SCRIPT=flood"}});
    ASSERT_TRUE(PassSplash());
    ASSERT_TRUE(pane_->WaitForText("sending")) << pane_->History();
    // Long enough for the line to fill: the keys come while the send waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pane_->Keys(key);
    ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(11), "flood.scr stopped at line "); }))
        << pane_->History();
    EXPECT_TRUE(Contains(pane_->Row(12), reason)) << pane_->History();
    pane_->Keys("Space");
    if (key != "M-x") pane_->Keys("M-x");
    ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)?")) << pane_->History();
    const auto asked = std::chrono::steady_clock::now();
    pane_->Keys("y");
    EXPECT_EQ(ExitCode(), 0) << pane_->History();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
    pane_.reset();
  }
  close(master);
}

}  // namespace
}  // namespace harbelin
