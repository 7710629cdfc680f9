// An SSH board that lets its user on with a key alone, called with the real binary in tmux: the
// key's passphrase is typed into a box and is found nowhere afterwards, neither on the screen nor
// in any file the program wrote.
#include <filesystem>
#include <string>

#include "harbelin_tmux_fixture.h"
#include "support/test_sshd.h"

namespace harbelin {
namespace {

TEST_F(HarbelinTmuxTest, ALockedKeysPassphraseIsAskedInABoxAndKeptNowhere) {
  if (const std::string why = TestSshd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  TestSshd sshd;
  WriteWholeFile(dir_ / "harbelin.known_hosts", sshd.KnownHostsLine() + "\n");
  const fs::path home = dir_ / "home", key = home / ".ssh" / "id_ed25519";
  fs::create_directories(key.parent_path());
  const std::string passphrase = "Quartz-Lantern-42";
  sshd.AuthorizeKey(TestSshd::MakeUserKey(key, passphrase));
  // A config that would have libssh tell all it does, on the screen.
  WriteWholeFile(home / ".ssh" / "config",
                 "Host *\n  LogLevel DEBUG3\n  Compression no\n  NoSuchOption yes\n");
  Start("", {.log_output = true,
             .env = {"HOME=" + home.string(), "SSH_AUTH_SOCK=" + (dir_ / "no-agent").string()}});
  ASSERT_TRUE(PassSplash());
  pane_->Keys("C-Home");  // a capture of the call
  ASSERT_TRUE(WaitForBox("Write to what filename? capture.txt")) << pane_->History();
  pane_->Keys("Enter");
  ASSERT_TRUE(WaitBoxGone("Write to what filename?")) << pane_->History();

  pane_->Literal("ATDT " + sshd.Target(TestSshd::kKeyHolder));
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForText("This key is locked by a passphrase:")) << pane_->History();
  EXPECT_TRUE(pane_->WaitForText(key.string())) << pane_->History();
  ASSERT_TRUE(pane_->WaitForText("Passphrase:")) << pane_->History();
  pane_->Literal("Quartz-Lantern-24");
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForText("The passphrase was wrong.")) << pane_->History();
  pane_->Literal(passphrase);
  EXPECT_FALSE(Contains(pane_->History(), "Quartz")) << pane_->History();
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForText("Welcome to the test board")) << pane_->History();
  for (const std::string& row : pane_->Lines()) EXPECT_FALSE(Contains(row, "Passphrase:")) << row;
  pane_->Literal("ehello with a key");
  pane_->Keys("Enter");
  EXPECT_TRUE(pane_->WaitForText("you typed: hello with a key")) << pane_->History();
  EXPECT_TRUE(Contains(sshd.Log(), std::string("Accepted publickey for ") + TestSshd::kKeyHolder))
      << sshd.Log();

  pane_->Keys("M-h");
  ASSERT_TRUE(pane_->WaitForText("NO CARRIER")) << pane_->History();
  pane_->Keys("C-Home");  // the capture is closed
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)?")) << pane_->History();
  pane_->Keys("y");
  ASSERT_EQ(ExitCode(), 0) << pane_->History();

  EXPECT_FALSE(Contains(pane_->History(), "Quartz")) << pane_->History();
  EXPECT_FALSE(Contains(ReadWholeFile(OutputLog()), "ssh_")) << pane_->History();
  EXPECT_TRUE(Contains(ReadWholeFile(dir_ / "capture.txt"), "you typed: hello with a key"));
  EXPECT_TRUE(Contains(ReadWholeFile(OutputLog()), "Welcome to the test board"));
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(dir_)) {
    if (file.is_regular_file()) {
      EXPECT_FALSE(Contains(ReadWholeFile(file.path()), "Quartz")) << file.path();
    }
  }
}

}  // namespace
}  // namespace harbelin
