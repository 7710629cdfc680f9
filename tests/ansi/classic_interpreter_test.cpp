#include "ansi/classic_interpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "ansi/ansi_harness.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

struct Case {
  std::string input;
  int x, y;                         // cursor afterwards
  uint8_t attr;                     // current attribute afterwards
  std::string row2 = "xxxxxxxxxx";  // columns 1-10 of row 2
  uint8_t attr3 = 0x07;             // attribute of column 3, row 2
  std::string capture{};            // capture file contents, when not the input itself
};

const Case kCases[] = {
    // Clearing.
    {"\e[2J", 1, 1, 0x1E, "          ", 0x1E},
    {"\e[J", 3, 2, 0x1E},
    {"\e[0J", 3, 2, 0x1E},
    {"\e[1J", 3, 2, 0x1E},
    {"\e[K", 3, 2, 0x1E, "xx        ", 0x1E},
    {"\e[0K", 3, 2, 0x1E, "xx        ", 0x1E},
    {"\e[1K", 3, 2, 0x1E},
    {"\e[2K", 3, 2, 0x1E},
    // Colours: reset, bold kept across sequences, blink, black on black, too many parameters.
    {"\e[m", 3, 2, 0x0F},
    {"\e[0m", 3, 2, 0x0F},
    {"\e[1;31m", 3, 2, 0x1C},
    {"\e[1;31m\e[34m", 3, 2, 0x19},
    {"\e[1;31m\e[m\e[34m", 3, 2, 0x01},
    {"\e[5;31m", 3, 2, 0x14},
    {"\e[31;5m", 3, 2, 0x94},
    {"\e[5m\e[42m", 3, 2, 0xAE},
    {"\e[5;8m", 3, 2, 0x00},
    {"\e[1;8m", 3, 2, 0x08},
    {"\e[33;40m\e[37m", 3, 2, 0x0F},
    {"\e[31;32;33;34;35;36;37;41;5m", 3, 2, 0x4F},
    {"\e[31;;;;;;;;;;;5m", 3, 2, 0x94},
    {"\e[22;39;49;3m", 3, 2, 0x1E},
    // Cursor position: defaults, empty parameters, targets outside the window dropped.
    {"\e[10;20H", 20, 10, 0x1E},
    {"\e[H", 1, 1, 0x1E},
    {"\e[f", 1, 1, 0x1E},
    {"\e[5H", 1, 5, 0x1E},
    {"\e[;5H", 1, 5, 0x1E},
    {"\e[24;80f", 80, 24, 0x1E},
    {"\e[25;1H", 3, 2, 0x1E},
    {"\e[1;81H", 3, 2, 0x1E},
    {"\e[0;0H", 3, 2, 0x1E},
    // Moves: two digits at most (the third is a separator), no clamping at the edges.
    {"\e[100C", 13, 2, 0x1E},
    {"\e[1234C", 15, 2, 0x1E},
    {"\e[C", 4, 2, 0x1E},
    {"\e[2D", 1, 2, 0x1E},
    {"\e[5D", 3, 2, 0x1E},
    {"\e[99C", 3, 2, 0x1E},
    {"\e[A", 3, 1, 0x1E},
    {"\e[3A", 3, 2, 0x1E},
    {"\e[22B", 3, 24, 0x1E},
    {"\e[23B", 3, 2, 0x1E},
    // Saving and restoring the cursor.
    {"\e[u", 3, 2, 0x1E},
    {"\e[s\e[10;10H\e[u", 3, 2, 0x1E},
    {"\e[s\e[10;10H\e[s\e[H\e[u", 10, 10, 0x1E},
    // Sequences we do not carry out end at their final byte, and the text after them shows.
    {"\e[?25hHello", 8, 2, 0x1E, "xxHelloxxx", 0x1E},
    {"\e[1;24rAB", 5, 2, 0x1E, "xxABxxxxxx", 0x1E},
    {"\e[=7lA\e[>c\e[6nB", 5, 2, 0x1E, "xxABxxxxxx", 0x1E},
    {"\e[?7H", 1, 7, 0x1E},  // private bytes are separators, as before
    // A 0 byte inside a sequence cannot be told from a quiet line: skipped, and not captured.
    {"\e\0[3\0001mA"s, 4, 2, 0x14, "xxAxxxxxxx", 0x14, "\e[31mA"},
    // Text output and the escapes that are no sequence.
    {"\eXY", 6, 2, 0x1E, "xx\x1bXYxxxxx", 0x1E},
    {"A\fB", 2, 1, 0x0F, "          ", 0x0F},
    {"A\0B"s, 6, 2, 0x1E, "xxA Bxxxxx", 0x1E},
};

TEST(ClassicInterpreter, SequencesOnTheScreenAndInTheCapture) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    Screen screen = StartScreen();
    AnsiHarness harness(screen);
    harness.Feed(c.input);
    EXPECT_EQ(screen.WhereX(), c.x);
    EXPECT_EQ(screen.WhereY(), c.y);
    EXPECT_EQ(screen.attr, c.attr);
    EXPECT_EQ(RowText(screen, 2), c.row2);
    EXPECT_EQ(screen.Get(3, 2).attr, c.attr3);
    EXPECT_EQ(harness.capture, c.capture.empty() ? c.input : c.capture);
  }
}

TEST(ClassicInterpreter, ClearingAndPositionsKeepToTheWindow) {
  Screen screen = StartScreen();
  ASSERT_TRUE(screen.SetWindow(11, 5, 20, 6));
  screen.GotoXY(9, 1);
  AnsiHarness harness(screen);
  harness.Feed("\e[K");
  EXPECT_EQ(screen.Get(18, 5), (Cell{'x', 0x07}));
  EXPECT_EQ(screen.Get(19, 5), (Cell{' ', 0x1E}));
  EXPECT_EQ(screen.Get(20, 5), (Cell{' ', 0x1E}));
  EXPECT_EQ(screen.Get(21, 5), (Cell{'x', 0x07}));
  harness.Feed("\e[2;9H\e[u\e[s");
  EXPECT_EQ(screen.CursorColumn(), 19);
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(harness.parser.SavedCursor, (ClassicInterpreter::CursorPosition{9, 2}));
  harness.Feed("\e[2J");
  EXPECT_EQ(screen.Get(11, 5), (Cell{' ', 0x1E}));
  EXPECT_EQ(screen.Get(20, 6), (Cell{' ', 0x1E}));
  EXPECT_EQ(screen.Get(10, 5), (Cell{'x', 0x07}));
  EXPECT_EQ(screen.Get(21, 6), (Cell{'x', 0x07}));
  EXPECT_EQ(screen.Get(11, 7), (Cell{'x', 0x07}));
  EXPECT_EQ(screen.CursorColumn(), 11);
  EXPECT_EQ(screen.CursorRow(), 5);
}

TEST(ClassicInterpreter, BoldLastsUntilAResetAndBrightensAfterAFormFeed) {
  Screen screen = StartScreen();
  AnsiHarness harness(screen);
  harness.Feed("\e[1m");
  EXPECT_TRUE(harness.parser.BoldOn);
  EXPECT_EQ(screen.attr, 0x1E);
  harness.Feed("\x0c\e[44m");  // the form feed leaves bold pending
  EXPECT_EQ(screen.attr, 0x1F);
  harness.Feed("\e[32m");
  EXPECT_EQ(screen.attr, 0x1A);
  harness.Feed("\e[0;32m");
  EXPECT_FALSE(harness.parser.BoldOn);
  EXPECT_EQ(screen.attr, 0x02);
}

TEST(ClassicInterpreter, AnOverlongSequenceKeepsItsStartAndFinalByte) {
  Screen screen = StartScreen();
  AnsiHarness harness(screen);
  const std::string body(300, ';');
  harness.Feed("\e[" + body + "mX\e[1m");
  std::string expected = "\e[" + body.substr(0, 253) + "mX\e[1m";
  EXPECT_EQ(harness.capture, expected);
  EXPECT_EQ(RowText(screen, 2), "xxXxxxxxxx");
  EXPECT_EQ(screen.Get(3, 2).attr, 0x0F);  // the sequence was carried out: m without parameters
  EXPECT_TRUE(harness.parser.BoldOn);      // and the next one is read as usual

  // A sequence of exactly the longest length is kept whole.
  AnsiHarness whole(screen);
  const std::string longest = "\e[" + std::string(253, '0') + "H";
  whole.Feed(longest);
  EXPECT_EQ(whole.capture, longest);
  EXPECT_EQ(whole.parser.Text().size(), ClassicInterpreter::kMaxText);
}

}  // namespace
}  // namespace harbelin
