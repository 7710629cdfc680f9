#include "ui/screen_dump.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "ui_fixture.h"

namespace harbelin {
namespace {

using ScreenDumpTest = UiFileTest;

TEST_F(ScreenDumpTest, RowsBecomeLinesWithoutTrailingBlanksAndOneSpace) {
  WriteAt(1, 1, 0x1F, "  Welcome  ");
  WriteAt(1, 3, 0x07, "abc");
  WriteAt(1, 24, 0x07, std::string(80, 'z'));
  WriteAt(1, 25, 0x70, "status line");
  WriteWholeFile("SCREEN.DMP", "old contents that are longer than the new ones");
  DumpScreenFile("screen.dmp");
  std::string expected = "  Welcome \r\n \r\nabc \r\n";
  for (int row = 4; row <= 23; ++row) expected += " \r\n";
  // Even a full row gets the extra space, 81 characters before the line end; row 25 stays out of
  // the dump.
  expected += std::string(80, 'z') + " \r\n";
  EXPECT_EQ(ReadWholeFile("SCREEN.DMP"), expected);  // the existing file, in its own spelling
  EXPECT_FALSE(std::filesystem::exists("screen.dmp") &&
               !std::filesystem::equivalent("screen.dmp", "SCREEN.DMP"));

  // Both row numbers are inclusive, so 3 to 3 gives one line.
  EXPECT_TRUE(TryDumpScreen("part.txt", 3, 3).ok());
  EXPECT_EQ(ReadWholeFile("part.txt"), "abc \r\n");
}

TEST_F(ScreenDumpTest, AFailureIsAResult) {
  const DosStatus status = TryDumpScreenFile("no/such/dir/screen.dmp");
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.code, dos_error::kPathNotFound);
  // Without Try in the name, the same bad path throws instead of returning a status.
  EXPECT_THROW(DumpScreen("no/such/dir/screen.dmp", 1, 24), RunTimeError);
}

// A file that cannot be written whole (here the process may write no more than 100 bytes to a
// file, as on a disk that fills up) leaves the one it was to replace as it was, and nothing
// beside it: a quote, a card's slot and a screen dump are written this way.
TEST_F(ScreenDumpTest, AFileThatCannotBeWrittenWholeLeavesTheOldOne) {
  for (int row = 1; row <= 24; ++row) WriteAt(1, row, 0x07, std::string(80, 'q'));
  WriteWholeFile("Quote.qqq", "the quote before\r\n");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  struct rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const DosStatus status = TryDumpScreen("quote.qqq", 1, 24);
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_EQ(status.code, dos_error::kDiskWriteError);
  EXPECT_EQ(ReadWholeFile("Quote.qqq"), "the quote before\r\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<std::string>{"Quote.qqq"});
}

}  // namespace
}  // namespace harbelin
