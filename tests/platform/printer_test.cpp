/*
 * Sends text to the printer with HARBELIN_PRINTER naming a file, a command after a bar, or
 * nothing, then reads back what reached the disk. Each test works inside its own scratch
 * directory, so relative names and the default file land there. The variable and the open device
 * outlast a test unless TearDown clears them.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/exit_hooks.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("harbelin-printer-" + std::to_string(getpid()));
    fs::create_directory(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    (void)PrinterClose();
    unsetenv("HARBELIN_PRINTER");
    // Must precede the removal: left in a deleted directory, the process would fail at the next
    // SetUp's current_path().
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  // A file that cannot be opened reads as empty, so a missing one fails the comparison.
  static std::string Get(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path home_, dir_;
};

TEST_F(PrinterTest, AppendsToTheNamedFileAtEachLineEnd) {
  std::ofstream(dir_ / "out.prn") << "old\n";
  setenv("HARBELIN_PRINTER", (dir_ / "out.prn").c_str(), 1);
  for (char c : std::string("line one")) ASSERT_TRUE(PrinterWrite(static_cast<uint8_t>(c)).ok());
  EXPECT_EQ(Get(dir_ / "out.prn"), "old\n");  // held back until the line ends
  // The flush takes the whole write: "rest" follows the line end, yet is on disk too.
  ASSERT_TRUE(PrinterWrite("\r\nrest").ok());
  EXPECT_EQ(Get(dir_ / "out.prn"), "old\nline one\r\nrest");
  ASSERT_TRUE(PrinterWrite("\f").ok());  // a form feed flushes as well
  ASSERT_TRUE(PrinterClose().ok());
  EXPECT_EQ(Get(dir_ / "out.prn"), "old\nline one\r\nrest\f");
}

TEST_F(PrinterTest, PipesIntoACommand) {
  setenv("HARBELIN_PRINTER", "|cat > piped.txt", 1);
  ASSERT_TRUE(PrinterWrite("to the pipe\r\n").ok());
  ASSERT_TRUE(PrinterWrite("and more").ok());
  ASSERT_TRUE(PrinterClose().ok());  // waits for the command
  EXPECT_EQ(Get("piped.txt"), "to the pipe\r\nand more");
}

TEST_F(PrinterTest, UnsetPrintsToHarbelinPrnAndTheExitChainFlushes) {
  unsetenv("HARBELIN_PRINTER");
  SetExitHook(nullptr);
  InitPrinter();
  ASSERT_TRUE(PrinterWrite("no line end").ok());
  RunExitChain(ExitState{});
  EXPECT_EQ(Get("harbelin.prn"), "no line end");
}

TEST_F(PrinterTest, ADeviceThatCannotBeOpenedIsReportedAndTriedAgain) {
  setenv("HARBELIN_PRINTER", "missing/dir/out.prn", 1);
  EXPECT_EQ(PrinterWrite("x\n").code, 3);
  fs::create_directories("missing/dir");
  EXPECT_TRUE(PrinterWrite("y\n").ok());
  // Only "y" is there: the text of the failed write is not kept for the retry.
  EXPECT_EQ(Get("missing/dir/out.prn"), "y\n");
}

TEST_F(PrinterTest, ACommandThatEndsGivesAWriteFault) {
  setenv("HARBELIN_PRINTER", "|true", 1);
  DosStatus status;
  // The command may not have ended yet at the first writes; a long run of lines meets it.
  for (int i = 0; i < 1000 && status.ok(); ++i) {
    // Each round is a 4097-byte line, flushed at its end, so the broken pipe shows here and not at
    // the close.
    status = PrinterWrite(std::string(4096, 'x') + "\n");
  }
  EXPECT_EQ(status.code, 160);
  EXPECT_EQ(status.message(), "Device write fault");
}

}  // namespace
}  // namespace harbelin
