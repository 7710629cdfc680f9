// The rendering mode a run starts in, from harbelin.ans and HARBELIN_ANSI, and the file written.
#include "session/ansi_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "support/work_dir.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

// Cleared on both sides of a test, so a value from the environment cannot choose the mode or leak
// into the next test.
class AnsiModeTest : public testing::Test {
 protected:
  void SetUp() override { unsetenv("HARBELIN_ANSI"); }
  void TearDown() override { unsetenv("HARBELIN_ANSI"); }

  ScopedWorkDir work_dir_;
};

TEST_F(AnsiModeTest, TheFileAndTheVariableChooseTheStart) {
  // The variable wins over the file when it holds a known mode; otherwise the file decides, and
  // classic is what remains. With bbs in the file and vt100 in the variable, the mode stays kBbs
  // and the message names bbs as the one used.
  struct Case {
    std::optional<std::string> file;      // harbelin.ans, none when absent
    std::optional<std::string> variable;  // HARBELIN_ANSI, none when unset
    AnsiMode mode;
    // Empty when neither source holds a bad value. A bad file is reported even when the variable
    // settles the mode, as with x and bbs.
    std::string why;
  } cases[] = {
      {std::nullopt, std::nullopt, AnsiMode::kClassic, ""},
      {"bbs\r\n", std::nullopt, AnsiMode::kBbs, ""},
      {" BBS\t\r\n", std::nullopt, AnsiMode::kBbs, ""},
      {"classic\r\n", std::nullopt, AnsiMode::kClassic, ""},
      {"fancy\r\n", std::nullopt, AnsiMode::kClassic,
       "harbelin.ans holds neither bbs nor classic: classic ANSI used."},
      {"", std::nullopt, AnsiMode::kClassic,
       "harbelin.ans holds neither bbs nor classic: classic ANSI used."},
      {"bbs\r\n", "classic", AnsiMode::kClassic, ""},
      {std::nullopt, "bbs", AnsiMode::kBbs, ""},
      {"bbs\r\n", "vt100", AnsiMode::kBbs,
       "HARBELIN_ANSI=vt100 is neither bbs nor classic: bbs ANSI used."},
      {"x\r\n", "bbs", AnsiMode::kBbs,
       "harbelin.ans holds neither bbs nor classic: bbs ANSI used."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("(no file)") + " / " + c.variable.value_or("(unset)"));
    fs::remove("harbelin.ans");
    if (c.file) WriteWholeFile("harbelin.ans", *c.file);
    if (c.variable) {
      setenv("HARBELIN_ANSI", c.variable->c_str(), 1);
    } else {
      unsetenv("HARBELIN_ANSI");
    }
    // Starting from a non-empty string proves that a run with nothing to report empties it.
    std::string why = "stale";
    EXPECT_EQ(StartAnsiMode(&why), c.mode);
    EXPECT_EQ(why, c.why);
  }
}

TEST_F(AnsiModeTest, TheFileIsFoundInAnyLetterCaseAndWrittenWhole) {
  WriteWholeFile("HARBELIN.ANS", "bbs\r\n");
  std::string why;
  EXPECT_EQ(StartAnsiMode(&why), AnsiMode::kBbs);
  ASSERT_TRUE(TrySaveAnsiMode(AnsiMode::kClassic).ok());
  EXPECT_EQ(ReadWholeFile("HARBELIN.ANS"), "classic\r\n");
  // Were the name matched by exact case, the save would leave a second file under this spelling.
  EXPECT_FALSE(fs::exists("harbelin.ans"));
  EXPECT_FALSE(fs::exists("HARBELIN.ANS.new"));
}

// A save that cannot take the file's place says why and leaves nothing behind.
TEST_F(AnsiModeTest, AFailedSaveLeavesNoStrayFile) {
  fs::create_directory("harbelin.ans");
  // A directory that is not empty cannot be replaced by a file, which makes the save fail.
  fs::create_directory("harbelin.ans/inside");
  DosStatus saved = TrySaveAnsiMode(AnsiMode::kBbs);
  EXPECT_FALSE(saved.ok());
  EXPECT_FALSE(fs::exists("harbelin.ans.new"));
  EXPECT_TRUE(fs::is_directory("harbelin.ans/inside"));
}

}  // namespace
}  // namespace harbelin
