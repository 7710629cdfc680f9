/*
 * Types keys into the in-memory console and checks what the two pickers return and draw. The first
 * two tests run a table of keys through one picker each and expect every case to end with no
 * window open, so the cases can share one console. The last test opens the help box from each
 * picker and compares the screens kept at each key wait.
 */
#include "messages/pickers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "messages_fixture.h"
#include "platform/console/console.h"

namespace harbelin {
namespace {

using PickersTest = MessagesTest;

TEST_F(PickersTest, EveryKeyOfTheColourTable) {
  struct Case {
    std::string key;
    std::string code;
  };
  // The code is what follows ESC and [, which the check below puts in front. Case matters: R gives
  // 31m, r gives 41m. A key without an entry, Esc and Enter included, still yields a sequence,
  // ending in a bare m.
  const Case cases[] = {
      {"R", "31m"},
      {"G", "32m"},
      {"Y", "33m"},
      {"B", "34m"},
      {"M", "35m"},
      {"C", "36m"},
      {"W", "37m"},
      {"L", "30m"},
      {"r", "41m"},
      {"g", "42m"},
      {"y", "43m"},
      {"b", "44m"},
      {"m", "45m"},
      {"c", "46m"},
      {"w", "47m"},
      {"l", "40m"},
      {"1", "5m"},
      {"2", "7m"},
      {"3", "0m"},
      {"4", "1m"},
      {"5", "2J"},
      {"x", "m"},
      {"6", "m"},
      {"\x1b", "m"},
      {"\r", "m"},
      // Extended keys other than F1 are passed over; the next ordinary key chooses.
      {Ext(scan::kPgUp) + Ext(scan::kF10) + "G", "32m"},
  };
  for (const Case& c : cases) {
    console.Type(c.key);
    EXPECT_EQ(AnsiCodePicker(), "\x1b[" + c.code) << c.key;
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(WindowDepth(), 0);
  }
}

TEST_F(PickersTest, EveryKeyOfTheLetterTable) {
  struct Case {
    char key;
    uint8_t byte;
  };
  // A key without an entry comes back as its own byte, so Esc returns 27 and not a separate cancel
  // value.
  const Case cases[] = {
      {'N', 0xA5}, {'n', 0xA4}, {'E', 0x90}, {'e', 0x82}, {'C', 0x80}, {'c', 0x87},  {'a', 0xA0},
      {'i', 0xA1}, {'?', 0xA8}, {'!', 0xAD}, {'x', 'x'},  {'A', 'A'},  {'\x1b', 27},
  };
  for (const Case& c : cases) {
    console.Key(static_cast<uint8_t>(c.key));
    EXPECT_EQ(ForeignLetterPicker(), c.byte) << c.key;
    EXPECT_EQ(WindowDepth(), 0);
  }
}

TEST_F(PickersTest, TheTablesOnScreenAndF1ShowingHelpWhileTheyWait) {
  struct RowText {
    int row, col;
    std::string text;
  };
  struct Case {
    // The check sits inside the call because one picker returns a string and the other a byte.
    std::function<void()> pick;
    std::string choice;
    std::vector<RowText> table;  // as shown while the picker waits
    std::string help;            // the help section's text on row 10 after F1
    int selection_row;           // "Enter Selection: " there again after the help box
  };
  const Case cases[] = {
      {[] { EXPECT_EQ(AnsiCodePicker(), "\x1b[31m"); },
       "R",
       {{2, 10, "\xD6\xC4"},
        {20, 38,
         "\xC4\xC4"
         "F1-Help"
         "\xC4\xC4\xC4\xBD"},
        {4, 15, "Send ANSI Code:"},
        {6, 15, "        ForeGrnd  BackGrnd"},
        {7, 15, "(R)ed         R        r"},
        {14, 15, "B(l)ack       L        l"},
        {16, 15, "1.Blink  2.Reverse  3.Normal"},
        {17, 15, "4.Intensity  5.ClearScrn"},
        {19, 15, "Enter Selection: "}},
       "Colour help",
       19},
      {[] { EXPECT_EQ(ForeignLetterPicker(), 0xA5); },
       "N",
       {{15, 40, "F1-Help"},
        {4, 15, "Send Foreign Letter:"},
        {6, 15, "Key Pressed - Key Sent"},
        {7, 15, "N - \xA5     n - \xA4       "},
        {11, 15, "? - \xA8     ! - \xAD        "},
        {13, 15, "Enter Selection: "}},
       "Letter help",
       13},
  };
  WriteWholeFile("harbelin.hlp", "##60\r\nColour help\r\n##61\r\nLetter help\r\n##END\r\n");
  for (const Case& c : cases) {
    console.shown.clear();
    // F1, a key to close the help box, then the choice.
    console.Type(Ext(scan::kF1) + " " + c.choice);
    c.pick();
    // F1 is two bytes but one wait, so the screens are the table, the help box and the table
    // again. The indexes below rely on this count.
    ASSERT_EQ(console.shown.size(), 3u);
    for (const RowText& r : c.table) {
      // Text takes an inclusive last column: the 7 characters of F1-Help from column 40 end at 46.
      const int last = r.col + static_cast<int>(r.text.size()) - 1;
      EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], r.row, r.col, last), r.text) << r.row;
      EXPECT_EQ(console.shown[0].Get(r.col, r.row).attr, 0x1F);
    }
    // Columns 3 to 13 hold exactly 11 characters, the length of both help texts; a text of another
    // length needs another range.
    EXPECT_EQ(KeyWatchConsole::Text(console.shown[1], 10, 3, 13), c.help);
    EXPECT_EQ(KeyWatchConsole::Text(console.shown[2], c.selection_row, 15, 31),
              "Enter Selection: ");
    EXPECT_EQ(WindowDepth(), 0);
  }
}

}  // namespace
}  // namespace harbelin
