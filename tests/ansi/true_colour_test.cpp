// The 24-bit colours of the ANSI-BBS rendering: which sequences give the cells written after them
// a foreground or background of their own, which end them, and that none of them moves the text.
#include <gtest/gtest.h>

#include <string>

#include "ansi/ansi_harness.h"
#include "ansi/bbs_interpreter.h"

namespace harbelin {
namespace {

constexpr TrueColour kNone{};

constexpr TrueColour Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return TrueColour{red, green, blue, true};
}

struct Case {
  std::string input;  // followed by the glyph "A", written at column 3 of row 2
  TrueColour fg, bg;  // the colours of that glyph's cell
  uint8_t attr;       // and its attribute (the start's is 0x1E)
};

const Case kCases[] = {
    // xterm's forms, and the attribute the nearest of the VGA colours.
    {"\e[38;2;10;20;30m", Rgb(10, 20, 30), kNone, 0x10},
    {"\e[48;2;200;100;50m", kNone, Rgb(200, 100, 50), 0x6E},
    {"\e[38;5;196m", Rgb(255, 0, 0), kNone, 0x14},
    {"\e[48;5;232m", kNone, Rgb(8, 8, 8), 0x0E},
    {"\e[38;5;9m", kNone, kNone, 0x1C},  // the first sixteen are the PC's own
    {"\e[38;2;1;2;3;48;5;21m", Rgb(1, 2, 3), Rgb(0, 0, 255), 0x10},
    // The colon forms, with and without the colour space.
    {"\e[38:2::1:2:3m", Rgb(1, 2, 3), kNone, 0x10},
    {"\e[38:2:1:2:3m", Rgb(1, 2, 3), kNone, 0x10},
    {"\e[38:2:0:250:0:0;44m", Rgb(250, 0, 0), kNone, 0x14},
    {"\e[48:5:226m", kNone, Rgb(255, 255, 0), 0x6E},
    // PabloDraw's: 1 the foreground, 0 the background; other kinds and counts do nothing.
    {"\e[1;255;0;128t", Rgb(255, 0, 128), kNone, 0x15},
    {"\e[0;1;2;3t", kNone, Rgb(1, 2, 3), 0x0E},
    {"\e[2;1;2;3t\e[1;2;3t\e[1;1;2;3;4t", kNone, kNone, 0x1E},
    // Levels above 255 count as 255; empty ones as 0.
    {"\e[38;2;300;999;256m", Rgb(255, 255, 255), kNone, 0x1F},
    {"\e[38;5;999m", Rgb(238, 238, 238), kNone, 0x1F},
    {"\e[38;2;;;m", Rgb(0, 0, 0), kNone, 0x10},
    // Forms that cannot be read end the sequence's colours and set nothing.
    {"\e[38;2;1;2m", kNone, kNone, 0x1E},
    {"\e[38;2m", kNone, kNone, 0x1E},
    {"\e[38:2:1:2m", kNone, kNone, 0x1E},
    {"\e[38;2;1;2;3 m", kNone, kNone, 0x1E},  // an intermediate: not carried out
    {"\e[38;2;1;2\e[m", kNone, kNone, 0x07},  // an ESC ends it unfinished
    // An ordinary colour of the same kind ends one; other colours keep it.
    {"\e[38;2;1;2;3;31m", kNone, kNone, 0x14},
    {"\e[38;2;1;2;3m\e[39m", kNone, kNone, 0x17},
    {"\e[38;2;1;2;3m\e[97m", kNone, kNone, 0x1F},
    {"\e[38;2;1;2;3m\e[38;5;4m", kNone, kNone, 0x11},
    {"\e[48;2;1;2;3m\e[41m", kNone, kNone, 0x4E},
    {"\e[48;2;1;2;3m\e[105m", kNone, kNone, 0x5E},
    {"\e[38;2;1;2;3m\e[44m", Rgb(1, 2, 3), kNone, 0x10},
    {"\e[38;2;1;2;3m\e[1;5m", Rgb(1, 2, 3), kNone, 0x98},
    {"\e[38;2;1;2;3;48;2;4;5;6m\e[m", kNone, kNone, 0x07},
    {"\e[48;2;9;8;7m\e[8m", Rgb(9, 8, 7), Rgb(9, 8, 7), 0x00},  // concealed: as the ground
    // ESC 7 and 8 keep them with the attribute; ESC [ s and u only the place.
    {"\e[38;2;1;2;3m\e7\e[0m\e8", Rgb(1, 2, 3), kNone, 0x10},
    {"\e[38;2;1;2;3m\e[s\e[0m\e[u", kNone, kNone, 0x07},
};

TEST(TrueColour, SequencesGiveTheCellsWrittenAfterThemTheirColours) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    Screen screen = StartScreen();
    AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kBbs);
    harness.Feed(c.input + "A");
    EXPECT_EQ(ShownAt(screen, 3, 2), (ShownCell{'A', c.attr, c.fg, c.bg}));
    // Nothing else moved: the cursor is just past the glyph, the cells around it as they were.
    EXPECT_EQ(screen.WhereX(), 4);
    EXPECT_EQ(screen.WhereY(), 2);
    EXPECT_EQ(RowText(screen, 2), "xxAxxxxxxx");
    EXPECT_EQ(ShownAt(screen, 4, 2), (ShownCell{'x', 0x07}));
    EXPECT_FALSE(harness.receiver.InSequence());
  }
}

// Erasing, scrolling and the last column give the blanks and glyphs the colours as well.
TEST(TrueColour, BlanksOfErasingAndScrollingTakeThem) {
  Screen screen = StartScreen();
  AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kBbs);
  const ShownCell blank{' ', 0x10, Rgb(1, 2, 3), Rgb(0, 0, 90)};
  harness.Feed("\e[38;2;1;2;3;48;2;0;0;90m\e[K");
  EXPECT_EQ(ShownAt(screen, 2, 2), (ShownCell{'x', 0x07}));
  EXPECT_EQ(ShownAt(screen, 3, 2), blank);
  EXPECT_EQ(ShownAt(screen, 80, 2), blank);
  harness.Feed("\e[2;80HZ");  // the last column, waiting to wrap
  EXPECT_EQ(ShownAt(screen, 80, 2), (ShownCell{'Z', 0x10, Rgb(1, 2, 3), Rgb(0, 0, 90)}));
  harness.Feed("\e[5;5H\e[2X\e[24;1H\n");  // a line feed on the bottom row scrolls
  EXPECT_EQ(ShownAt(screen, 6, 4), blank);
  EXPECT_EQ(ShownAt(screen, 1, 24), blank);
  EXPECT_EQ(ShownAt(screen, 1, 23), (ShownCell{'x', 0x07}));
  harness.Feed("\e[24;80HYZ");  // a glyph that wraps on the bottom row scrolls too
  EXPECT_EQ(ShownAt(screen, 2, 24), blank);
  EXPECT_EQ(ShownAt(screen, 1, 24).bg, Rgb(0, 0, 90));
  harness.Feed("\e[S");
  EXPECT_EQ(ShownAt(screen, 40, 24), blank);
  harness.Feed("\e[2J");
  EXPECT_EQ(ShownAt(screen, 1, 1), blank);
  EXPECT_EQ(ShownAt(screen, 80, 24), blank);
  EXPECT_EQ(ShownAt(screen, 1, 25), (ShownCell{'x', 0x07}));  // outside the window
}

// Whatever changes the attribute besides the interpreter (a dialog, Alt-C) ends the colours, even
// when a later sequence touches only the intensity.
TEST(TrueColour, AnAttributeChangedFromOutsideEndsThem) {
  Screen screen = StartScreen();
  AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kBbs);
  harness.Feed("\e[48;2;1;2;3mA");
  EXPECT_TRUE(ShownAt(screen, 3, 2).bg.on);
  screen.attr = 0x4F;
  harness.Feed("B\e[1mC");
  EXPECT_EQ(ShownAt(screen, 4, 2), (ShownCell{'B', 0x4F}));
  EXPECT_EQ(ShownAt(screen, 5, 2), (ShownCell{'C', 0x4F}));
  // The same attribute set back keeps them, as a dialog closing does.
  harness.Feed("\e[48;2;1;2;3mD");
  const uint8_t inked = screen.attr;
  screen.attr = 0x70;
  screen.attr = inked;
  harness.Feed("E");
  EXPECT_EQ(ShownAt(screen, 7, 2).bg, Rgb(1, 2, 3));
}

// The classic rendering keeps to the PC's colours.
TEST(TrueColour, TheClassicRenderingGivesNone) {
  Screen screen = StartScreen();
  AnsiHarness harness(screen, /*keep_capture=*/true, AnsiMode::kClassic);
  harness.Feed("\e[38;2;1;2;3;48;5;100mA\e[1;1;2;3tB");
  EXPECT_EQ(screen.Get(3, 2).ink, 0);
  EXPECT_EQ(screen.Get(4, 2).ink, 0);
}

}  // namespace
}  // namespace harbelin
