#include "setup/misc_setup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "messages/borders.h"
#include "platform/console/console.h"
#include "setup/setup_fixture.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

const char* const kQuestions[] = {
    "     Do you have call waiting? ",
    "     Pause how many seconds between redials? ",
    "     Do you want a status line? ",
    "     Do you want sound? ",
    "     Do you want to capture ANSI sequences? ",
    "     Do you want borders around your quotes? ",
    "     Maintain a log file? ",
    "     Start up with line feeds on? ",
    "     Start with local echo on? ",
};

class MiscSetupTest : public SetupTest {
 protected:
  // Answers the first question with the first of yes_no, the pause with the line, the other
  // seven with the rest of yes_no, inside the prompt window as the setup menu opens it.
  void Run(const std::string& yes_no, const std::string& pause_keys) {
    console.Type(yes_no.substr(0, 1) + pause_keys + yes_no.substr(1));
    OpenPromptWindow();
    MiscSetup();
    cursor_x_ = WhereX();
    cursor_y_ = WhereY();
    CloseWindow();
    EXPECT_EQ(console.PendingKeys(), 0u);
  }
  int cursor_x_ = 0, cursor_y_ = 0;
};

TEST_F(MiscSetupTest, NineQuestionsInOrderEachAtTheStartOfANewLine) {
  // Three borders on file: PgUp from "No border." at the border question chooses the last.
  WriteWholeFile(kBorderFileName, std::string(3 * kBorderRecordSize, '\0'));
  const std::string pick_last = std::string("\0I", 2) + "\r";
  Config().SoundOn = false;
  Config().CaptureAnsi = false;
  Run("yxYyyy" + pick_last + "yyy", "  7\r");  // x is no answer
  const ConfigRecord& c = Config();
  EXPECT_TRUE(c.CallWaiting);
  EXPECT_EQ(c.RedialPause, 7);
  EXPECT_TRUE(c.StatusLine);
  EXPECT_TRUE(c.SoundOn);
  EXPECT_TRUE(c.CaptureAnsi);
  EXPECT_EQ(c.QuoteBorders, 3);
  EXPECT_TRUE(c.KeepLog);
  EXPECT_TRUE(c.AddLineFeeds);
  EXPECT_TRUE(c.LocalEcho);
  // What the line showed at each key read: the question alone, then the typing of the pause.
  const std::string keys_per_question[] = {"y", "  7\r", "xY", "y", "y", "y" + pick_last,
                                           "y", "y",     "y"};
  size_t at = 0;
  for (size_t q = 0; q < 9; ++q) {
    SCOPED_TRACE(kQuestions[q]);
    const std::string question = kQuestions[q];
    EXPECT_EQ(Trimmed(Cells(console.at_keys[at], 22, 4, 74)), Trimmed(question));
    at += keys_per_question[q].size();
  }
  EXPECT_EQ(Trimmed(Cells(console.at_keys[4], 22, 4, 74)), Trimmed(kQuestions[1]) + "   7");
  // No new line after the last question.
  EXPECT_EQ(cursor_y_, 1);
  EXPECT_EQ(cursor_x_, static_cast<int>(std::string(kQuestions[8]).size()) + 1);
}

TEST_F(MiscSetupTest, NoAndEscCountAsNoAndQuoteBordersKeepsItsChoice) {
  Config() = DefaultConfig();
  Config().QuoteBorders = 2;
  Config().StatusLine = true;
  Config().LocalEcho = true;
  Run("n\x1bNn\x1bnn\x1b", "\r");
  const ConfigRecord& c = Config();
  EXPECT_FALSE(c.CallWaiting || c.StatusLine || c.SoundOn || c.CaptureAnsi || c.KeepLog ||
               c.AddLineFeeds || c.LocalEcho);
  EXPECT_EQ(c.RedialPause, 0);   // an empty line is no number
  EXPECT_EQ(c.QuoteBorders, 2);  // no selection ran
}

TEST_F(MiscSetupTest, ThePauseIsAWholeNumberOfSecondsOrZero) {
  struct Case {
    std::string typed;
    uint16_t want;
  };
  const Case cases[] = {
      {"abc", 0}, {"  7", 7}, {"007", 7}, {"+5", 5},
      {"-0", 0},  {"7 s", 0}, {"7 ", 0},  {"65535", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Config().RedialPause = 99;
    Run("nnnnnnnn", c.typed + "\r");
    EXPECT_EQ(Config().RedialPause, c.want);
  }
}

TEST_F(MiscSetupTest, ANumberTheFieldCannotHoldIsRefusedAndAskedAgain) {
  for (const std::string typed : {"65536", "-3", "99999999999999999999"}) {
    SCOPED_TRACE(typed);
    Config().RedialPause = 99;
    Run("nnnnnnnn", typed + "\r" + " " + "12\r");  // a key closes the box
    EXPECT_EQ(Config().RedialPause, 12);
    // The box, while it waited for its key, named what was typed and what is wanted.
    auto box = std::find_if(console.at_keys.begin(), console.at_keys.end(), [](const Screen& s) {
      return Cells(s, 14, 11, 69).find("Press any key") != std::string::npos;
    });
    ASSERT_NE(box, console.at_keys.end());
    EXPECT_NE(Cells(*box, 11, 11, 69).find("Not a pause: " + typed), std::string::npos);
    EXPECT_NE(Cells(*box, 12, 11, 69).find("Type a number of seconds from 0 to 65535."),
              std::string::npos);
    // Then the question came again.
    EXPECT_EQ(Trimmed(Cells(*(box + 1), 22, 4, 74)), Trimmed(kQuestions[1]));
    console.at_keys.clear();
  }
}

}  // namespace
}  // namespace harbelin
