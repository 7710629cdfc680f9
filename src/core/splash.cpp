/*
 * Draws the start-up picture with constexpr code into a byte array that ShowSplash copies to the
 * screen cell by cell. MakeSplash first fills the screen with blanks, then lays block letters,
 * rules and text over them. Everything ends in Image::Put, which does not check its coordinates,
 * so callers must stay within columns 1 to 80 and rows 1 to 25.
 */
#include "core/splash.h"

#include <string_view>

namespace harbelin {
namespace {

constexpr int kLetterRows = 7;

// The program's name in block letters, '#' a full block. Each run of blocks gets a shadow cell
// on its right.
struct Letter {
  char name;
  std::string_view rows[kLetterRows];
};

constexpr Letter kFont[] = {
    {'H', {"##  ##", "##  ##", "##  ##", "######", "##  ##", "##  ##", "##  ##"}},
    {'A', {" #### ", "##  ##", "##  ##", "######", "##  ##", "##  ##", "##  ##"}},
    {'R', {"##### ", "##  ##", "##  ##", "##### ", "## ## ", "##  ##", "##  ##"}},
    {'B', {"##### ", "##  ##", "##  ##", "##### ", "##  ##", "##  ##", "##### "}},
    {'E', {"######", "##    ", "##    ", "##### ", "##    ", "##    ", "######"}},
    {'L', {"##    ", "##    ", "##    ", "##    ", "##    ", "##    ", "######"}},
    {'I', {"######", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "######"}},
    {'N', {"##  ##", "### ##", "######", "## ###", "##  ##", "##  ##", "##  ##"}},
};

// Fills the high half of the attribute, so a foreground of 0 to 15 can be or-ed in without
// changing it.
constexpr uint8_t kBackground = 0x30;  // cyan
constexpr uint8_t kBlock = 0xDB, kShadow = 0xB2, kRule = 0xC4;
constexpr uint8_t kDarkGrey = 8, kLightBlue = 9, kRed = 4, kBrightWhite = 15;

struct Image {
  std::array<uint8_t, 4000> bytes{};

  constexpr void Put(int col, int row, uint8_t ch, uint8_t fg) {
    // Coordinates count from 1, with two bytes a cell: column 80 of row 25 gives (24 * 80 + 79) *
    // 2 = 3998, the last pair.
    int at = ((row - 1) * 80 + (col - 1)) * 2;
    bytes[at] = ch;
    bytes[at + 1] = static_cast<uint8_t>(kBackground | fg);
  }
  constexpr void Text(int col, int row, std::string_view text, uint8_t fg) {
    for (char c : text) Put(col++, row, static_cast<uint8_t>(c), fg);
  }
  constexpr void Rule(int from, int to, int row) {
    for (int col = from; col <= to; ++col) Put(col, row, kRule, kLightBlue);
  }
  constexpr void DrawLetter(char name, int col, int top, uint8_t fg) {
    // A character that kFont lacks draws nothing.
    for (const Letter& letter : kFont) {
      if (letter.name != name) continue;
      for (int r = 0; r < kLetterRows; ++r) {
        std::string_view line = letter.rows[r];
        for (int c = 0; c < static_cast<int>(line.size()); ++c) {
          if (line[c] != '#') continue;
          Put(col + c, top + r, kBlock, fg);
          bool run_ends = c + 1 == static_cast<int>(line.size()) || line[c + 1] != '#';
          // The shadow lands on a blank cell of the pattern or, after a full row, in a seventh
          // column beyond it.
          if (run_ends) Put(col + c + 1, top + r, kShadow, kDarkGrey);
        }
      }
    }
  }
};

constexpr std::array<uint8_t, 4000> MakeSplash() {
  Image image;
  for (int row = 1; row <= 25; ++row) {
    // Without this the untouched cells would stay 0, black on black instead of cyan.
    for (int col = 1; col <= 80; ++col) image.Put(col, row, ' ', 0);
  }
  constexpr uint8_t kUpper[] = {1, 4, 5, 6};    // blue, red, magenta, brown
  constexpr uint8_t kLower[] = {8, 9, 10, 12};  // dark grey, light blue, light green, light red
  constexpr std::string_view kName = "HARBELIN";
  for (int i = 0; i < 4; ++i) {
    // Letters start 9 columns apart: 7 with the shadow, then 2 blank. The upper half starts at
    // columns 5, 14, 23 and 32, and so ends at 38.
    image.DrawLetter(kName[i], 5 + 9 * i, 3, kUpper[i]);
    image.DrawLetter(kName[4 + i], 43 + 9 * i, 11, kLower[i]);
  }
  for (int row = 6; row <= 8; ++row) image.Rule(44, 76, row);
  image.Text(45, 9, "V 1.72", kRed);
  image.Rule(52, 76, 9);
  for (int row = 11; row <= 14; ++row) image.Rule(1, 40, row);
  image.Text(17, 20, "A USER ORIENTATED color communications program", kRed);
  image.Text(28, 24, "Press any key to continue...", kBrightWhite);
  return image.bytes;
}

}  // namespace

const std::array<uint8_t, 4000> SplashImage = MakeSplash();

}  // namespace harbelin
