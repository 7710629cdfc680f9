// The ANSI-BBS rendering through the receive path: what each rule does to the screen, the
// capture and the answers sent to the board.
#include "ansi/bbs_interpreter.h"

#include <gtest/gtest.h>

#include <string>

#include "ansi/ansi_harness.h"
#include "platform/console/scrollback.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

struct Case {
  std::string input;
  int x, y;                         // cursor afterwards
  uint8_t attr;                     // current attribute afterwards
  std::string row2 = "xxxxxxxxxx";  // columns 1-10 of row 2
  std::string answers{};            // sent to the board
  std::string capture{};            // capture file contents, when not the input itself
};

const Case kCases[] = {
    // TAB to the next multiple of 8, never past the last column.
    {"\t", 9, 2, 0x1E},
    {"A\tB", 10, 2, 0x1E, "xxAxxxxxBx"},
    {"\e[2;79H\t", 80, 2, 0x1E},
    {"\e[2;80H\t", 80, 2, 0x1E},
    // Moves stop at the window's edges; any number of digits.
    {"\e[100C", 80, 2, 0x1E},
    {"\e[99999999999999C", 80, 2, 0x1E},
    {"\e[5D", 1, 2, 0x1E},
    {"\e[99A", 3, 1, 0x1E},
    {"\e[99B", 3, 24, 0x1E},
    {"\e[C\e[0C", 5, 2, 0x1E},
    {"\e[25;1H", 1, 24, 0x1E},
    {"\e[1;81H", 80, 1, 0x1E},
    {"\e[300;300H", 80, 24, 0x1E},
    {"\e[0;0H", 1, 1, 0x1E},
    {"\e[H", 1, 1, 0x1E},
    {"\e[5H", 1, 5, 0x1E},
    {"\e[;5H", 5, 1, 0x1E},  // an empty parameter is its default, in its place
    {"\e[10;20f", 20, 10, 0x1E},
    // Colours: light grey by default, bold brightening the eight, defaults, bright ranges.
    {"\e[m", 3, 2, 0x07},
    {"\e[0m", 3, 2, 0x07},
    {"\e[37m", 3, 2, 0x17},
    {"\e[33m", 3, 2, 0x16},
    {"\e[1;33m", 3, 2, 0x1E},
    {"\e[1m\e[34m", 3, 2, 0x19},
    {"\e[1;34;22m", 3, 2, 0x11},
    {"\e[1;39m", 3, 2, 0x1F},
    {"\e[39;49m", 3, 2, 0x07},
    {"\e[91m", 3, 2, 0x1C},
    {"\e[101m", 3, 2, 0x4E},  // bright background, dark without iCE colours
    {"\e[5m", 3, 2, 0x9E},
    {"\e[5;25m", 3, 2, 0x1E},
    {"\e[5;41m", 3, 2, 0xCE},  // the background keeps the blink bit
    {"\e[8m", 3, 2, 0x11},
    // 256 colours and 24-bit, to the nearest VGA colour.
    {"\e[38;5;196m", 3, 2, 0x14},
    {"\e[38;5;9m", 3, 2, 0x1C},
    {"\e[48;5;46m", 3, 2, 0x2E},
    {"\e[38;2;170;85;0m", 3, 2, 0x16},
    {"\e[48;2;255;0;0m", 3, 2, 0x4E},
    {"\e[38;2;999;999;999m", 3, 2, 0x1F},
    {"\e[38;7;31m", 3, 2, 0x1E},  // a form we cannot read ends the colours
    {"\e[1;0;0;170t", 3, 2, 0x11},
    {"\e[0;170;0;0t", 3, 2, 0x4E},
    {"\e[2;1;2;3t\e[1;2;3t", 3, 2, 0x1E},
    // Erasing parts of the line and the window.
    {"\e[K", 3, 2, 0x1E, "xx        "},
    {"\e[1K", 3, 2, 0x1E, "   xxxxxxx"},
    {"\e[2K", 3, 2, 0x1E, "          "},
    {"\e[J", 3, 2, 0x1E, "xx        "},
    {"\e[1J", 3, 2, 0x1E, "   xxxxxxx"},
    {"\e[2J", 1, 1, 0x1E, "          "},
    // Inserting, deleting and erasing characters.
    {"\rabcdefgh\e[2;3H\e[2@", 3, 2, 0x1E, "ab  cdefgh"},
    {"\rabcdefgh\e[2;3H\e[2P", 3, 2, 0x1E, "abefghxxxx"},
    {"\rabcdefgh\e[2;3H\e[2X", 3, 2, 0x1E, "ab  efghxx"},
    {"\rabcdefgh\e[2;3H\e[P", 3, 2, 0x1E, "abdefghxxx"},
    // Reports the board asks for.
    {"\e[6n", 3, 2, 0x1E, "xxxxxxxxxx", "\e[2;3R"},
    {"\e[255;255H\e[6n", 80, 24, 0x1E, "xxxxxxxxxx", "\e[24;80R"},
    {"\e[5n", 3, 2, 0x1E, "xxxxxxxxxx", "\e[0n"},
    // Saving and restoring: s and u the place, ESC 7 and 8 the colour too.
    {"\e[u\e8", 3, 2, 0x1E},
    {"\e[s\e[31m\e[10;10H\e[u", 3, 2, 0x14},
    {"\e7\e[1;31m\e[10;10H\e8\e[34m", 3, 2, 0x11},
    // Private modes, other sequences and strings are read whole and show nothing.
    {"\e[?25hHello", 8, 2, 0x1E, "xxHelloxxx"},
    {"\e[=7l\e[>c\e[?1049h\e[1;24rAB", 5, 2, 0x1E, "xxABxxxxxx"},
    {"\e[0 qA", 4, 2, 0x1E, "xxAxxxxxxx"},
    {"\e]8;;http://example.org/\aLink\e]8;;\e\\", 7, 2, 0x1E, "xxLinkxxxx"},
    {"\ePq#0;2;0;0;0\e\\A", 4, 2, 0x1E, "xxAxxxxxxx"},
    {"\e(BA\eXB\e=C", 6, 2, 0x1E, "xxABCxxxxx"},
    // An ESC ends the sequence it interrupts and begins the next; a control acts as alone.
    {"\e\e[31mA", 4, 2, 0x14, "xxAxxxxxxx"},
    {"\e[1;\e[32mA", 4, 2, 0x12, "xxAxxxxxxx"},
    {"\e\rA", 2, 2, 0x1E, "Axxxxxxxxx"},
    // A 0 byte inside a sequence is skipped and not captured, as in the classic rendering.
    {"\e\0[3\0001mA"s, 4, 2, 0x14, "xxAxxxxxxx", "", "\e[31mA"},
    // Form feed clears in the current colour; NUL shows a space.
    {"A\fB", 2, 1, 0x1E, "          "},
    {"A\0B"s, 6, 2, 0x1E, "xxA Bxxxxx"},
};

TEST(BbsInterpreter, SequencesOnTheScreenInTheCaptureAndToTheBoard) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    Screen screen = StartScreen();
    AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kBbs);
    harness.Feed(c.input);
    EXPECT_EQ(screen.WhereX(), c.x);
    EXPECT_EQ(screen.WhereY(), c.y);
    EXPECT_EQ(screen.attr, c.attr);
    EXPECT_EQ(RowText(screen, 2), c.row2);
    EXPECT_EQ(harness.answers, c.answers);
    EXPECT_EQ(harness.capture, c.capture.empty() ? c.input : c.capture);
    EXPECT_FALSE(harness.receiver.InSequence());
  }
}

// The classic rendering answers nothing: a board that asks for the cursor gets no reply.
TEST(BbsInterpreter, OnlyTheBbsRenderingAnswersACursorReport) {
  for (AnsiMode mode : {AnsiMode::kClassic, AnsiMode::kBbs}) {
    Screen screen = StartScreen();
    AnsiHarness harness(screen, /*keep_capture=*/true, mode);
    harness.Feed("\e[6n");
    EXPECT_EQ(harness.answers, mode == AnsiMode::kBbs ? "\e[2;3R" : "");
  }
}

TEST(BbsInterpreter, TheLastColumnWrapsOnlyWhenTheNextGlyphComes) {
  Screen screen = StartScreen();
  AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kBbs);
  // A full line followed by CR LF: no blank line between it and the next.
  harness.Feed("\r" + std::string(80, 'a') + "\r\nb");
  EXPECT_EQ(screen.Get(80, 2).ch, 'a');
  EXPECT_EQ(screen.Get(1, 3).ch, 'b');
  EXPECT_EQ(RowText(screen, 3, 2, 3), "xxx");
  // A glyph after the last column goes on at column 1 of the next row.
  harness.Feed("\e[5;80HYZ");
  EXPECT_EQ(screen.Get(80, 5).ch, 'Y');
  EXPECT_EQ(screen.Get(1, 6).ch, 'Z');
  EXPECT_EQ(screen.WhereX(), 2);
  // A cursor move, a backspace or a colour change in between: a move or BS forgets the wrap,
  // a colour keeps it.
  harness.Feed("\e[7;80HY\e[7;80HZ");
  EXPECT_EQ(screen.Get(80, 7).ch, 'Z');
  EXPECT_EQ(screen.WhereY(), 7);
  harness.Feed("\e[8;80HY\bZ");
  EXPECT_EQ(RowText(screen, 8, 79, 2), "ZY");
  harness.Feed("\e[9;80HY\e[31mZ");
  EXPECT_EQ(screen.Get(1, 10), (Cell{'Z', 0x14}));
  // On the bottom row the wrap scrolls the window, once.
  harness.Feed("\e[24;80HY\r\nZ");
  EXPECT_EQ(screen.Get(80, 23).ch, 'Y');
  EXPECT_EQ(screen.Get(1, 24).ch, 'Z');
  EXPECT_EQ(screen.WhereY(), 24);
}

TEST(BbsInterpreter, LinesScrollInsertAndDeleteInsideTheWindow) {
  Screen screen(25);
  Scrollback kept(100);
  screen.scrollback = &kept;
  screen.SetWindow(1, 1, 80, 24);
  for (int row = 1; row <= 25; ++row) screen.Set(1, row, Cell{static_cast<uint8_t>('@' + row)});
  auto column1 = [&] {
    std::string text;
    for (int row = 1; row <= 25; ++row) text.push_back(static_cast<char>(screen.Get(1, row).ch));
    return text;
  };
  AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kBbs);
  harness.Feed("\e[2S");  // rows A and B leave the top, into the scrollback
  EXPECT_EQ(column1(), "CDEFGHIJKLMNOPQRSTUVWX  Y");
  ASSERT_EQ(kept.Size(), 2u);
  EXPECT_EQ(kept.Row(1)[0].ch, 'B');
  harness.Feed("\e[T");  // down again: the opened row is blank and nothing comes back
  EXPECT_EQ(column1(), " CDEFGHIJKLMNOPQRSTUVWX Y");
  harness.Feed("\e[3;5H\e[2L");  // two blank rows at row 3, the cursor to column 1
  EXPECT_EQ(column1(), " C  DEFGHIJKLMNOPQRSTUVWY");
  EXPECT_EQ(screen.WhereX(), 1);
  harness.Feed("\e[2;1H\e[3M");  // three rows out at row 2, blank ones at the bottom
  EXPECT_EQ(column1(), " DEFGHIJKLMNOPQRSTUVW   Y");
  harness.Feed("\e[99M");
  EXPECT_EQ(column1(), "                        Y");
  EXPECT_EQ(kept.Size(), 2u);  // deleted rows are not kept
}

TEST(BbsInterpreter, IceColoursMakeTheBlinkBitABrightBackground) {
  Screen screen = StartScreen();
  AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kBbs);
  harness.Feed("\e[?33h");
  EXPECT_TRUE(screen.BrightBackgrounds());
  harness.Feed("\e[0;101m");
  EXPECT_EQ(screen.attr, 0xC7);  // bright red ground: red and the blink bit
  harness.Feed("\e[0;48;2;255;85;85m");
  EXPECT_EQ(screen.attr, 0xC7);  // nearest of all 16 grounds now
  harness.Feed("\e[?33l");
  EXPECT_FALSE(screen.BrightBackgrounds());
  harness.Feed("\e[?33h");
  harness.receiver.SetMode(AnsiMode::kClassic, screen);  // the classic blink bit blinks again
  EXPECT_FALSE(screen.BrightBackgrounds());
}

TEST(BbsInterpreter, ClampsAndTabsKeepToASmallWindow) {
  Screen screen = StartScreen();
  ASSERT_TRUE(screen.SetWindow(11, 5, 20, 6));
  AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kBbs);
  harness.Feed("\e[99C");
  EXPECT_EQ(screen.CursorColumn(), 20);
  harness.Feed("\e[1;1H\tA\t\t");
  EXPECT_EQ(screen.Get(19, 5).ch, 'A');
  EXPECT_EQ(screen.CursorColumn(), 20);
  harness.Feed("BC");  // B in the window's last column, C wraps to its next row
  EXPECT_EQ(screen.Get(20, 5).ch, 'B');
  EXPECT_EQ(screen.Get(11, 6).ch, 'C');
  harness.Feed("\e[2K");
  EXPECT_EQ(screen.Get(10, 6), (Cell{'x', 0x07}));
  EXPECT_EQ(screen.Get(11, 6), (Cell{' ', 0x1E}));
  EXPECT_EQ(screen.Get(21, 6), (Cell{'x', 0x07}));
}

// Hostile input stays bounded: a string that never closes hides at most kMaxString bytes, and
// parameters past the last kept are read and dropped.
TEST(BbsInterpreter, EndlessStringsAndParametersStayBounded) {
  Screen screen = StartScreen();
  AnsiHarness harness(screen, /*keep_capture=*/false, AnsiMode::kBbs);
  harness.Feed("\e]" + std::string(BbsInterpreter::kMaxString + 5, 'a'));
  EXPECT_FALSE(harness.receiver.InSequence());
  EXPECT_EQ(screen.WhereX(), 3 + 5);
  std::string many = "\e[";
  for (int i = 0; i < 40; ++i) many += "31;";
  harness.Feed(many + "1m");
  EXPECT_EQ(screen.attr, 0x14);  // the seventeenth parameter on, the bold too, is dropped
}

// The line stopped in a sequence: it is not carried out, and a lone ESC shows nothing.
TEST(BbsInterpreter, AnUnfinishedSequenceEndsWithoutEffect) {
  Screen screen = StartScreen();
  AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kBbs);
  harness.Feed("\e[1;3");
  harness.EndSequence();
  harness.Feed("\e");
  harness.EndSequence();
  harness.Feed("A");
  EXPECT_EQ(RowText(screen, 2), "xxAxxxxxxx");
  EXPECT_EQ(screen.Get(3, 2).attr, 0x1E);
  EXPECT_EQ(harness.capture, "\e[1;3\eA");
}

}  // namespace
}  // namespace harbelin
