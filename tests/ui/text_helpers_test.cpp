#include "ui/text_helpers.h"

#include <gtest/gtest.h>

#include <optional>

#include "ui_fixture.h"

namespace harbelin {
namespace {

using TextHelpersTest = UiTest;

TEST_F(TextHelpersTest, ClockStrings) {
  struct Case {
    DateTime when;
    const char* time;
    const char* date;
  };
  const Case cases[] = {
      {{1993, 5, 7, 9, 5, 3}, " 9:05:03", "05/07/93"},
      {{1993, 12, 31, 0, 0, 0}, " 0:00:00", "12/31/93"},
      {{2000, 1, 2, 23, 59, 59}, "23:59:59", "01/02/00"},
  };
  for (const Case& c : cases) {
    console.SetTime(c.when);
    EXPECT_EQ(TimeString(), c.time);
    EXPECT_EQ(DateString(), c.date);
  }
}

TEST(TextHelpers, ElapsedString) {
  struct Case {
    int32_t seconds;
    const char* text;
  };
  // From 100 hours on the fourth and seventh places are colons, so the blanks before
  // single-digit minutes and seconds stay.
  const Case cases[] = {
      {0, " 0:00:00"},      {65, " 0:01:05"},      {3725, " 1:02:05"},    {36000, "10:00:00"},
      {359999, "99:59:59"}, {360000, "100: 0: 0"}, {360065, "100: 1: 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(ElapsedString(c.seconds), c.text) << c.seconds;
}

TEST(TextHelpers, StringUtilities) {
  EXPECT_EQ(Replicate("ab", 3), "ababab");
  EXPECT_EQ(Replicate("ab", 0), "");
  EXPECT_EQ(Replicate(std::string(100, 'x'), 3), std::string(255, 'x'));

  EXPECT_EQ(UpperStr("abz AZ 09 \x84\x81~{"), "ABZ AZ 09 \x84\x81~{");  // accented letters stay

  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(TrimRight(""), "");

  EXPECT_EQ(PadRight("abc", 6, " "), "abc   ");
  EXPECT_EQ(PadRight("abc", 2, " "), "abc");
  EXPECT_EQ(PadRight("abc", 6, "xy"), "abcxyxy");  // a long filler overshoots
  EXPECT_EQ(PadRight("abc", 300, "-"), "abc" + std::string(252, '-'));
  EXPECT_EQ(PadRight("abc", 6, ""), "abc");

  EXPECT_EQ(PadLeft("42", 5), "   42");
  EXPECT_EQ(PadLeft("123456", 5), "123456");
  EXPECT_EQ(RightStr("#SEND hello", 5), "hello");
  EXPECT_EQ(RightStr("abc", 3), "abc");
  EXPECT_EQ(RightStr("abc", 7), "abc");
  EXPECT_EQ(RightStr("abc", 0), "");
}

TEST(TextHelpers, ReplaceAll) {
  struct Case {
    std::string text, pattern, replacement, result;
  };
  const Case cases[] = {
      {"a$Xb$X", "$X", "12", "a12b12"},
      {"abc", "$X", "12", "abc"},
      // The scan goes on after the start of a match: with an empty replacement the character
      // right behind a match is never the start of one.
      {"$X$X", "$X", "", "$X"},
      {"~a~A", "~a", "\x01", "\x01~A"},  // case matters
      {"x$X", "$X", "$X", "x$X"},        // the match's own first character is not rescanned
      // A replacement holding the pattern behind its first character is expanded again and
      // again until the text is cut at 255 and the scan runs off its end.
      {"ab", "b", "ab", std::string(255, 'a')},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    ReplaceAll(text, c.pattern, c.replacement);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(TextHelpers, DecimalValue) {
  struct Case {
    std::string text;
    uint32_t max;
    std::optional<uint32_t> value;
  };
  const Case cases[] = {
      {"42", 99, 42},
      {" 4", 99, 4},
      {"007", 99, 7},
      {"100", 99, std::nullopt},
      {"", 99, std::nullopt},
      {"  ", 99, std::nullopt},
      {"12a", 999, std::nullopt},
      {"1 ", 999, std::nullopt},
      {"-1", 999, std::nullopt},
      {"65535", 65535, 65535},
      {"99999999999999999999", 65535, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalValue(c.text, c.max), c.value) << c.text;
}

TEST_F(TextHelpersTest, AlarmChime) {
  AlarmChime();
  EXPECT_EQ(console.tones,
            (std::vector<unsigned>{500, 1000, 500, 1000, 500, 1000, 500, 1000, 500, 1000, 0}));
  EXPECT_EQ(console.delayed_ms, 1000);

  console.tones.clear();
  console.delayed_ms = 0;
  console.Type("k");
  AlarmChime();
  EXPECT_EQ(console.tones, (std::vector<unsigned>{0}));  // silent, and the key stays unread
  EXPECT_EQ(console.delayed_ms, 0);
  EXPECT_EQ(console.PendingKeys(), 1u);
}

TEST_F(TextHelpersTest, ScreenTextReadsCharactersOnly) {
  WriteAt(3, 4, 0x4F, "Hi!");
  EXPECT_EQ(ScreenText(2, 6, 4), " Hi! ");
  EXPECT_EQ(ScreenText(1, 80, 5), std::string(80, ' '));
}

using FileExistsTest = UiFileTest;

TEST_F(FileExistsTest, MatchesAnyLetterCase) {
  std::filesystem::create_directory("Sub.Dir");
  WriteWholeFile("Harbelin.CNF", "x");
  EXPECT_TRUE(FileExists("harbelin.cnf"));
  EXPECT_TRUE(FileExists("HARBELIN.CNF"));
  EXPECT_FALSE(FileExists("harbelin.mac"));
  EXPECT_FALSE(FileExists("sub.dir"));  // a directory is no file
  EXPECT_FALSE(FileExists(""));
}

}  // namespace
}  // namespace harbelin
