/*
 * Reduces 24-bit and 256-colour values to PC text colours by the smallest squared distance to the
 * VGA palette; the first sixteen palette entries go through a table instead.
 */
#include "ansi/pc_colours.h"

#include "platform/console/host_colours.h"

namespace harbelin {

uint8_t NearestPcColour(int red, int green, int blue, int count) {
  uint8_t best = 0;
  int best_distance = 1 << 30;
  for (int c = 0; c < count; ++c) {
    const TrueColour vga = VgaColour(c);
    const int dr = red - vga.red, dg = green - vga.green, db = blue - vga.blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<uint8_t>(c);
    }
  }
  return best;
}

uint8_t PcColourOf256(int n, int count) {
  if (n < 16) {
    // Entry 9 gives 4 | 8 = 12; with a count of 8 it falls back to 4, its dark form.
    const uint8_t colour = static_cast<uint8_t>(kPcColour[n & 7] | (n & 8));
    return colour < count ? colour : static_cast<uint8_t>(colour & 7);
  }
  const TrueColour c = Xterm256Colour(n);
  return NearestPcColour(c.red, c.green, c.blue, count);
}

}  // namespace harbelin
