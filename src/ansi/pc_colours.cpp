/*
 * Reduces a colour to one of the first `count` PC text colours. Cube and grey numbers are turned
 * into red, green and blue levels for NearestPcColour to search with, while numbers below 16 are
 * mapped directly.
 */
#include "ansi/pc_colours.h"

namespace harbelin {
namespace {

struct Rgb {
  int red, green, blue;
};

// The VGA text palette by PC colour; brown (6) is the VGA's dark yellow with half its green.
constexpr Rgb kVga[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

}  // namespace

uint8_t NearestPcColour(int red, int green, int blue, int count) {
  uint8_t best = 0;
  int best_distance = 1 << 30;
  for (int c = 0; c < count; ++c) {
    const int dr = red - kVga[c].red, dg = green - kVga[c].green, db = blue - kVga[c].blue;
    const int distance = dr * dr + dg * dg + db * db;
    // Strictly less, so the lowest colour number wins a tie.
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<uint8_t>(c);
    }
  }
  return best;
}

uint8_t PcColourOf256(int n, int count) {
  if (n < 16) {
    const uint8_t colour = static_cast<uint8_t>(kPcColour[n & 7] | (n & 8));
    return colour < count ? colour : static_cast<uint8_t>(colour & 7);
  }
  if (n < 232) {
    const int i = n - 16;
    // 196 gives i = 180 and levels 255, 0, 0, where colour 4 (distance 7225) beats 12 (14450).
    return NearestPcColour(kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6], count);
  }
  const int grey = 8 + (n - 232) * 10;
  return NearestPcColour(grey, grey, grey, count);
}

}  // namespace harbelin
