#include "ui/text_box.h"

#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "ui_fixture.h"

namespace harbelin {
namespace {

class TextBoxTest : public UiFileTest {
 protected:
  TextBoxTest() {
    SetTextAttr(0x0F);
    Window(1, 1, 80, 24);
  }
  // The composer's box: interior columns 11 to 69, rows 4 to 21.
  std::string Edit(std::string_view keys) {
    console.Type(keys);
    console.Extended(scan::kF10);
    const TextBoxResult result = EditTextBox(10, 3, 70, 22, 7, 1, "FSEA.DAT");
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.status.ok());
    EXPECT_EQ(console.PendingKeys(), 0u);
    return ReadWholeFile("FSEA.DAT");
  }
  static std::string Keys(std::initializer_list<uint8_t> scans) {
    std::string keys;
    for (uint8_t code : scans) keys += std::string(1, '\0') + static_cast<char>(code);
    return keys;
  }
};

TEST_F(TextBoxTest, TypedRowsBecomeLines) {
  EXPECT_EQ(Edit("Hello\r\rWorld"), "Hello\r\n\r\nWorld\r\n");
  EXPECT_EQ(console.screen().Get(10, 3), (Cell{0xC9, 0x17}));  // the frame in the box's colours
  EXPECT_EQ(console.screen().Get(11, 4), (Cell{'H', 0x0F}));   // text in the caller's attribute
  EXPECT_EQ(console.screen().Get(16, 4), (Cell{' ', 0x17}));
  EXPECT_EQ(console.screen().Window(), (Rect{1, 1, 80, 24}));
}

TEST_F(TextBoxTest, AnUntouchedBoxGivesAnEmptyFile) {
  WriteWholeFile("fsea.dat", "an old message");
  EXPECT_EQ(Edit(""), "");
}

TEST_F(TextBoxTest, TextPastTheRightEdgeGoesOnInTheNextRow) {
  EXPECT_EQ(Edit(std::string(59, 'a') + "bc"), std::string(59, 'a') + "\r\nbc\r\n");
}

TEST_F(TextBoxTest, EnterOnTheBottomRowScrollsTheTopRowAway) {
  std::string keys = "first";
  for (int i = 0; i < 18; ++i) keys += "\r";
  keys += "last";
  std::string expected;
  for (int i = 0; i < 17; ++i) expected += "\r\n";
  EXPECT_EQ(Edit(keys), expected + "last\r\n");
}

TEST_F(TextBoxTest, CursorKeysStayInsideTheBox) {
  struct Case {
    std::string keys;
    std::string file;
  };
  const Case cases[] = {
      {Keys({scan::kUp, scan::kLeft}) + "a", "a\r\n"},
      {Keys({scan::kDown, scan::kDown, scan::kRight}) + "b", "\r\n\r\n b\r\n"},
      {"xyz" + Keys({scan::kHome}) + "Q", "Qyz\r\n"},
      {Keys({scan::kEnd}) + "E", std::string(57, ' ') + "E\r\n"},
      {"ab\b\bc", "c\r\n"},
      {"\b\bd", "d\r\n"},  // Backspace in column 1 blanks the cell and stays
      {"ab" + Keys({scan::kLeft}) + "\bz", "zb\r\n"},
      // 10 moves straight down; 7 only rings; other extended keys (F1, PgUp, Del, Alt-X) and
      // their scan codes write nothing.
      {"ab\ncd", "ab\r\n  cd\r\n"},
      {"a\x07"
       "b",
       "ab\r\n"},
      {"a" + Keys({scan::kF1, scan::kPgUp, scan::kDel, scan::AltLetter('X')}) + "b", "ab\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Edit(c.keys), c.file) << c.file;
  }
  // Down stops at the bottom row, Right at the right edge; a character typed into the
  // bottom-right corner scrolls the box up one row.
  std::string keys;
  for (int i = 0; i < 30; ++i) keys += Keys({scan::kDown});
  for (int i = 0; i < 70; ++i) keys += Keys({scan::kRight});
  std::string expected;
  for (int i = 0; i < 16; ++i) expected += "\r\n";
  EXPECT_EQ(Edit(keys + "R"), expected + std::string(58, ' ') + "R\r\n");
}

TEST_F(TextBoxTest, TheBellRingsAndOtherControlCharactersAreText) {
  EXPECT_EQ(Edit("\x07\x01\t"), "\x01\t\r\n");
  EXPECT_EQ(console.screen().TakeBells(), 1);
}

TEST_F(TextBoxTest, EscLeavesWithoutWritingTheFile) {
  WriteWholeFile("fsea.dat", "a stored message\r\n");
  console.Type("new text\x1bmore");
  const TextBoxResult result = EditTextBox(10, 3, 70, 22, 7, 1, "FSEA.DAT");
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(console.PendingKeys(), 4u);  // the keys after Esc are left for whoever reads next
  EXPECT_EQ(ReadWholeFile("fsea.dat"), "a stored message\r\n");
  EXPECT_EQ(console.screen().Window(), (Rect{1, 1, 80, 24}));
}

TEST_F(TextBoxTest, AFileThatCannotBeWrittenIsAResult) {
  console.Type("text");
  console.Extended(scan::kF10);
  const TextBoxResult result = EditTextBox(10, 3, 70, 22, 7, 1, "no/dir/FSEA.DAT");
  EXPECT_TRUE(result.saved);
  EXPECT_EQ(result.status.code, dos_error::kPathNotFound);
}

}  // namespace
}  // namespace harbelin
