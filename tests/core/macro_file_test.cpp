/*
 * Checks macro storage in a temporary directory that becomes the current one, since the macro file
 * is opened by its bare name. Each test compares the raw 600 bytes with what ReadMacro returns, so
 * layout and round trip are both pinned down.
 */
#include "core/macro_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace harbelin {
namespace {

namespace fs = std::filesystem;

class MacroFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("harbelin-macro-" + std::to_string(getpid()));
    fs::create_directory(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Goes back first, so the directory removed is no longer the current one.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
  static std::string Get(const std::string& name) {
    // Binary mode keeps length bytes and zeros unchanged; a file that cannot be opened reads as
    // empty.
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path home_, dir_;
};

TEST_F(MacroFileTest, CreatesTenEmptyMacros) {
  CreateMacroFile();
  EXPECT_EQ(Get("harbelin.mac"), std::string(600, '\0'));
  MacroText text("stale");
  ASSERT_TRUE(ReadMacro(1, text).ok());
  EXPECT_TRUE(text.empty());
}

TEST_F(MacroFileTest, WritingMacroTenTouchesOnlyItsRecord) {
  CreateMacroFile();
  std::string full(59, 'm');
  ASSERT_TRUE(WriteMacro(10, MacroText(full + "dropped")).ok());
  ASSERT_TRUE(WriteMacro(1, MacroText("Hello~m")).ok());
  std::string file = Get("harbelin.mac");
  ASSERT_EQ(file.size(), 600u);
  EXPECT_EQ(file.substr(0, 8), "\x07Hello~m");
  EXPECT_EQ(file.substr(60, 480), std::string(480, '\0'));
  // Macro 10 fills the last 60 bytes: 0x3B is 59, then the 59 characters kept.
  EXPECT_EQ(file.substr(540), "\x3B" + full);

  MacroText text;
  ASSERT_TRUE(ReadMacro(10, text).ok());
  EXPECT_EQ(text.str(), full);
}

TEST_F(MacroFileTest, ANumberOutsideOneToTenOrAMissingFileFails) {
  MacroText text("kept");
  EXPECT_EQ(ReadMacro(1, text).code, 2);
  CreateMacroFile();
  EXPECT_EQ(ReadMacro(0, text).code, 100);
  EXPECT_EQ(ReadMacro(11, text).code, 100);
  EXPECT_EQ(WriteMacro(11, text).code, 100);
  EXPECT_EQ(text.str(), "kept");
  // The refused write of macro 11 must not lengthen the file.
  EXPECT_EQ(Get("harbelin.mac").size(), 600u);
}

}  // namespace
}  // namespace harbelin
