/*
 * Sends printer output to a file, to a command and to the default file, and checks when the text
 * arrives there and how failures are reported. HARBELIN_PRINTER picks the target, so a test sets
 * or clears it before its first write. The printer is shared by the whole process, which is why
 * the fixture closes it after each test.
 */
#include "platform/dos/printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/exit_hooks.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    (void)PrinterClose();
    unsetenv("HARBELIN_PRINTER");
  }
  ScopedWorkDir work_dir_;
};

TEST_F(PrinterTest, AppendsToTheNamedFileAtEachLineEnd) {
  WriteWholeFile(work_dir_.path() / "out.prn", "old\n");
  setenv("HARBELIN_PRINTER", (work_dir_.path() / "out.prn").c_str(), 1);
  for (char c : std::string("line one")) ASSERT_TRUE(PrinterWrite(static_cast<uint8_t>(c)).ok());
  EXPECT_EQ(ReadWholeFile(work_dir_.path() / "out.prn"), "old\n");  // held back until the line ends
  // The text after the line end is not held back: the flush covers the whole string, so "rest" is
  // in the file too.
  ASSERT_TRUE(PrinterWrite("\r\nrest").ok());
  EXPECT_EQ(ReadWholeFile(work_dir_.path() / "out.prn"), "old\nline one\r\nrest");
  ASSERT_TRUE(PrinterWrite("\f").ok());  // a form feed flushes as well
  ASSERT_TRUE(PrinterClose().ok());
  EXPECT_EQ(ReadWholeFile(work_dir_.path() / "out.prn"), "old\nline one\r\nrest\f");
}

TEST_F(PrinterTest, PipesIntoACommand) {
  setenv("HARBELIN_PRINTER", "|cat > piped.txt", 1);
  ASSERT_TRUE(PrinterWrite("to the pipe\r\n").ok());
  ASSERT_TRUE(PrinterWrite("and more").ok());
  ASSERT_TRUE(PrinterClose().ok());  // waits for the command
  EXPECT_EQ(ReadWholeFile("piped.txt"), "to the pipe\r\nand more");
}

TEST_F(PrinterTest, UnsetPrintsToHarbelinPrnAndTheExitChainFlushes) {
  unsetenv("HARBELIN_PRINTER");
  // Starts from an empty chain, so that the hooks run below are those InitPrinter leaves in force.
  // No PrinterClose comes before the file is read.
  SetExitHook(nullptr);
  InitPrinter();
  ASSERT_TRUE(PrinterWrite("no line end").ok());
  RunExitChain(ExitState{});
  EXPECT_EQ(ReadWholeFile("harbelin.prn"), "no line end");
}

TEST_F(PrinterTest, ADeviceThatCannotBeOpenedIsReportedAndTriedAgain) {
  setenv("HARBELIN_PRINTER", "missing/dir/out.prn", 1);
  EXPECT_EQ(PrinterWrite("x\n").code, 3);
  fs::create_directories("missing/dir");
  // The failed "x\n" is dropped, not queued: the file ends up with "y\n" alone.
  EXPECT_TRUE(PrinterWrite("y\n").ok());
  EXPECT_EQ(ReadWholeFile("missing/dir/out.prn"), "y\n");
}

TEST_F(PrinterTest, ACommandThatEndsGivesAWriteFault) {
  // This command exits without reading its input. The pipe's buffer can absorb early writes, so
  // the loop offers up to 1000 times 4097 bytes and stops at the first error.
  setenv("HARBELIN_PRINTER", "|true", 1);
  DosStatus status;
  // The command may not have ended yet at the first writes; a long run of lines meets it.
  for (int i = 0; i < 1000 && status.ok(); ++i) {
    status = PrinterWrite(std::string(4096, 'x') + "\n");
  }
  EXPECT_EQ(status.code, 160);
  EXPECT_EQ(status.message(), "Device write fault");
}

}  // namespace
}  // namespace harbelin
