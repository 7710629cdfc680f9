/*
 * Checks the macro file both as raw bytes and through ReadMacro. It holds 600 bytes, ten records
 * of 60, each a length byte and up to 59 characters. Every test starts without harbelin.mac and
 * makes it with CreateMacroFile.
 */
#include "config/macro_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/work_dir.h"

namespace harbelin {
namespace {

class MacroFileTest : public ::testing::Test {
 protected:
  ScopedWorkDir work_dir_;
};

TEST_F(MacroFileTest, CreatesTenEmptyMacros) {
  CreateMacroFile();
  EXPECT_EQ(ReadWholeFile("harbelin.mac"), std::string(600, '\0'));
  MacroText text("stale");
  ASSERT_TRUE(ReadMacro(1, text).ok());
  EXPECT_TRUE(text.empty());
}

// Record n starts at 60 * (n - 1), so macro 10 begins at 540. Its 66 characters are cut to 59,
// which the length byte 0x3B states.
TEST_F(MacroFileTest, WritingMacroTenTouchesOnlyItsRecord) {
  CreateMacroFile();
  std::string full(59, 'm');
  ASSERT_TRUE(WriteMacro(10, MacroText(full + "dropped")).ok());
  ASSERT_TRUE(WriteMacro(1, MacroText("Hello~m")).ok());
  std::string file = ReadWholeFile("harbelin.mac");
  ASSERT_EQ(file.size(), 600u);
  EXPECT_EQ(file.substr(0, 8), "\x07Hello~m");
  EXPECT_EQ(file.substr(60, 480), std::string(480, '\0'));
  EXPECT_EQ(file.substr(540), "\x3B" + full);

  MacroText text;
  ASSERT_TRUE(ReadMacro(10, text).ok());
  EXPECT_EQ(text.str(), full);
}

TEST_F(MacroFileTest, ANumberOutsideOneToTenOrAMissingFileFails) {
  // A failed read must leave the caller's text as it was.
  MacroText text("kept");
  EXPECT_EQ(ReadMacro(1, text).code, 2);
  CreateMacroFile();
  EXPECT_EQ(ReadMacro(0, text).code, 100);
  EXPECT_EQ(ReadMacro(11, text).code, 100);
  EXPECT_EQ(WriteMacro(11, text).code, 100);
  EXPECT_EQ(text.str(), "kept");
  EXPECT_EQ(ReadWholeFile("harbelin.mac").size(), 600u);
}

}  // namespace
}  // namespace harbelin
