// A board whose password is longer than an entry holds, brought in by --import: the user dials
// it from the directory and F6 sends the whole password, which the directory never shows.
#include <cstdlib>
#include <string>

#include "harbelin_tmux_fixture.h"

namespace harbelin {
namespace {

class LongPasswordTest : public DialingTmuxTest {};

TEST_F(LongPasswordTest, AnImportedLongPasswordIsSentWholeByF6) {
  const std::string password = "correct horse battery staple";
  TestBoard board(TestBoard::Telnet::kBinary);
  WriteWholeFile(dir_ / "boards.csv", "name,host,port,type,user,password\nLong Board,127.0.0.1," +
                                          std::to_string(board.port()) + ",telnet,," + password +
                                          "\n");
  const std::string import = "cd '" + dir_.string() + "' && '" + HARBELIN_PATH +
                             "' --import boards.csv >/dev/null 2>&1 </dev/null";
  ASSERT_EQ(std::system(import.c_str()), 0);
  Start();
  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  // The other-info view shows what the entry holds: the mark, not the password.
  pane_->Keys("O");
  EXPECT_TRUE(WaitUntil([&] { return Contains(pane_->History(), "*long:1"); })) << pane_->History();
  EXPECT_FALSE(Contains(pane_->History(), "horse")) << pane_->History();
  pane_->Keys("Enter");
  ASSERT_TRUE(board.WaitConnections(1)) << pane_->History();
  EXPECT_TRUE(WaitUntil([&] { return !Contains(pane_->Row(1), "[Dialing Directory]"); }))
      << pane_->History();
  pane_->Keys("F6");
  EXPECT_TRUE(board.WaitReceived(password + "\r")) << board.Received();
}

}  // namespace
}  // namespace harbelin
