// The program's own files as a user meets them through the real program in tmux: a call log
// that cannot be written, and a configuration whose dialing directory cannot be used.
#include "harbelin_tmux_fixture.h"

namespace harbelin {
namespace {

// A box of the terminal's commands (ShowFailure) holds what failed on row 11, why on row 12.
::testing::AssertionResult FailureBox(const TmuxPane& pane, const std::string& what,
                                      const std::string& why) {
  if (WaitUntil([&] { return Contains(pane.Row(11), what) && Contains(pane.Row(12), why); })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no box \"" << what << "\":\n" << pane.History();
}

// In a read-only directory, opening the download menu during a call says in a box that the
// call log cannot be written; the program and the call go on, and the box comes once.
TEST_F(HarbelinTmuxTest, AReadOnlyDirectorySaysTheLogCannotBeWrittenAndTheCallGoesOn) {
  if (!CanMountTmpfs()) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.KeepLog = true; }));
  board_.emplace();
  StartScript(
      InNamespace("mkdir ro && mount -t tmpfs tmpfs ro && cp harbelin.* ro/ && "
                  "mount -o remount,ro ro && cd ro && " +
                  Harbelin(TcpLine()) + "; echo EXIT=$?"));
  ASSERT_TRUE(PassSplash());
  ASSERT_TRUE(board_->WaitReceived(kInit + "\r")) << board_->Received();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    pane_->Keys("NPage");
    ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->History(), "[C] - Xmodem CRC"); }));
    pane_->Keys("c");
    if (round == 0) {
      ASSERT_TRUE(
          FailureBox(*pane_, "Cannot write the call log harbelin.log", "Read-only file system"));
      pane_->Keys("Space");
    }
    // The receiver cannot make its folder there either, and says so as before.
    ASSERT_TRUE(FailureBox(*pane_, "Cannot make the download folder", ""));
    pane_->Keys("Space");
    ASSERT_TRUE(WaitUntil([&] { return !Contains(pane_->Row(13), "Press any key"); }))
        << pane_->History();
  }
  const size_t mark = board_->Received().size();
  pane_->Literal("still here");
  EXPECT_TRUE(board_->WaitReceived("still here", kDeadlineMs, mark)) << board_->Received();
  EXPECT_FALSE(Contains(pane_->History(), "EXIT=")) << pane_->History();
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)?")) << pane_->History();
  pane_->Keys("y");
  EXPECT_EQ(ExitCode(), 0) << pane_->History();
}

// A DefaultDirectory of "/" no longer ends start-up: a box says so, harbelin.DIR is used, and
// saving setup mends the file, so that the next start shows no box.
TEST_F(HarbelinTmuxTest, AnUnusableDirectoryIsSaidAtStartAndSetupMendsIt) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.DefaultDirectory = "/"; }));
  Start();
  ASSERT_TRUE(FailureBox(*pane_, "The dialing directory \"/\" cannot be used.",
                         "Harbelin uses harbelin.DIR"));
  pane_->Keys("Space");
  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-s");
  ASSERT_TRUE(WaitUntil([&] { return Columns(pane_->Row(2), 6, 7) == "[Setup]"; }))
      << pane_->History();
  pane_->Keys("Escape");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(22), "Save these changes? (Y/n)"); }))
      << pane_->History();
  pane_->Keys("y");
  ASSERT_TRUE(pane_->WaitForRow(1, "Harbelin v1.72")) << pane_->History();
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)?")) << pane_->History();
  pane_->Keys("y");
  ASSERT_EQ(ExitCode(), 0) << pane_->History();
  const std::optional<ConfigRecord> saved = ReadConfig();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->DefaultDirectory, "harbelin");

  pane_.reset();
  Start();
  ASSERT_TRUE(SplashShown());
  EXPECT_FALSE(Contains(pane_->History(), "cannot be used")) << pane_->History();
}

}  // namespace
}  // namespace harbelin
