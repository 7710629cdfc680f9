/*
 * Puts known rows on the screen, dumps them to a file and compares the exact bytes, then checks
 * how a missing directory is reported.
 */
#include "ui/screen_dump.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace harbelin
