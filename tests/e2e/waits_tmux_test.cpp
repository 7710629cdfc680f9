// Waits a user must be able to leave: a script's pause ended by a signal, and a send to a board
// that has stopped reading, left from the keyboard. The real harbelin binary in tmux.
#include <signal.h>

#include <chrono>
#include <string>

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

}  // namespace
}  // namespace harbelin
