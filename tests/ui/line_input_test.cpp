#include "ui/line_input.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "platform/wake.h"
#include "ui_fixture.h"

namespace harbelin {
namespace {

constexpr char kShade = '\xB2';

// Fields start at column 11, row 6 of the screen: (3, 2) inside a window from (9, 5).
class LineInputTest : public UiTest {
 protected:
  LineInputTest() {
    Window(9, 5, 70, 10);
    GotoXY(3, 2);
    SetTextAttr(0x1E);
  }
  std::string Field(int width) const { return Text(6, 11, 10 + width); }
};

TEST_F(LineInputTest, FullFieldTakesOnlyBackspaceAndEnter) {
  console.Type("xy\x1bz");  // x fills the twelve cells; y, Esc and z do nothing
  console.Key(8);
  console.Type("Q\r");
  EXPECT_EQ(InputLine("capture.txt", 12), "capture.txtQ");
  EXPECT_EQ(Field(13), "capture.txtQ ");
  EXPECT_EQ(console.screen().Get(11, 6).attr, 0x1E);
  // The cursor stood on the twelfth cell while the field waited for the first key.
  EXPECT_EQ(console.at_keys.front().CursorColumn(), 22);
  EXPECT_EQ(WhereX(), 1);  // the editor ends the line
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(LineInputTest, BackspaceRubsOutDownToTheEmptyText) {
  console.Type("\b\b\b\b");
  console.Type("z\r");
  EXPECT_EQ(InputLine("abc", 5), "z");
  EXPECT_EQ(Field(6), "z" + std::string(4, kShade) + " ");
}

TEST_F(LineInputTest, EscErasesTheTypedTextAndShowsTheDefaultAgain) {
  console.Type("de\x1b\r");
  EXPECT_EQ(InputLine("abc", 10), "abc");
  // Five cells were erased to blanks, the default written over three of them.
  EXPECT_EQ(Field(10), "abc  " + std::string(5, kShade));
}

TEST_F(LineInputTest, ExtendedKeysChangeNothing) {
  console.Extended(scan::kUp);
  console.Extended(scan::kF1);  // no help in InputLine
  console.Extended(scan::kDel);
  console.Type("z\r");
  EXPECT_EQ(InputLine("abc", 10), "abcz");
  EXPECT_EQ(console.PendingKeys(), 0u);
  EXPECT_EQ(Field(5), "abcz" + std::string(1, kShade));
}

TEST_F(LineInputTest, EnterOnAnUntouchedFieldGivesTheDefault) {
  console.Type("\r");
  EXPECT_EQ(InputLine("screen.dmp", 20), "screen.dmp");
  console.Type("\r");
  EXPECT_EQ(InputLine("", 8), "");
}

TEST_F(LineInputTest, ControlCharactersAreTyped) {
  console.Type("a\x01\x7F\r");
  EXPECT_EQ(InputLine("", 8), "a\x01\x7F");
  EXPECT_EQ(Field(4), std::string("a\x01\x7F") + kShade);
}

TEST_F(LineInputTest, DefaultLongerThanTheFieldIsShownWhole) {
  console.Type("xy\b\bq\r");  // x and y are refused; two rubs make room for q
  EXPECT_EQ(InputLine("abcdef", 5), "abcdq");
  EXPECT_EQ(Field(6), std::string("abcdq") + kShade);  // rubbing out f shaded its cell
}

TEST_F(LineInputTest, NoFieldForAWidthOfZero) {
  console.Type("ab\r");
  EXPECT_EQ(InputLine("", 0), "");
  EXPECT_EQ(Field(3), "   ");
}

TEST_F(LineInputTest, TextStopsAt255Characters) {
  console.Type(std::string(300, 'k') + "\r");
  SetTextAttr(0x07);
  Window(1, 1, 80, 25);
  EXPECT_EQ(InputLine("", 400), std::string(255, 'k'));
}

TEST_F(LineInputTest, ReadExtKeyAndAskYesNo) {
  console.Type("a");
  console.Extended(scan::kF1);
  const ExtKey plain = ReadExtKey(), extended = ReadExtKey();
  EXPECT_EQ(plain.character, 'a');
  EXPECT_EQ(plain.scan, 0);
  EXPECT_EQ(extended.character, 0);
  EXPECT_EQ(extended.scan, scan::kF1);

  struct Case {
    std::string keys;
    uint8_t answer;
  };
  const Case cases[] = {
      {"x\ry", 'Y'},
      {"n", 'N'},
      {"\x1b", 27},
      {std::string("\0\x59", 2), 'Y'},  // Shift-F6: its scan code 89 is a 'Y'
      {std::string("\0\x3Bq\x1b", 4), 27},
  };
  for (const Case& c : cases) {
    console.Type(c.keys);
    EXPECT_EQ(AskYesNo(), c.answer) << c.keys;
    EXPECT_EQ(console.PendingKeys(), 0u);
  }
}

// An answer whose question goes away while it waits for a key (the line wakes it) ends at once,
// with what was typed so far dropped; keys typed before that are taken as ever.
TEST_F(LineInputTest, AnAnswerEndsWhenItsQuestionGoes) {
  bool gone = false;
  console.on_wait = [&] {
    gone = true;
    NotifyLineActivity();
  };
  auto moot = [&] { return gone; };
  console.Type("sec");
  EXPECT_EQ(InputAnswer(20, false, moot), std::nullopt);
  EXPECT_EQ(console.PendingKeys(), 0u);
  gone = false;
  EXPECT_EQ(AskYesNo(moot), 27);
  gone = false;
  console.Type("ok\r");
  EXPECT_EQ(InputAnswer(20, true, moot), "ok");
  console.on_wait = nullptr;
}

}  // namespace
}  // namespace harbelin
