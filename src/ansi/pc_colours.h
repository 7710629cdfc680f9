// The colours of the PC text screen as the ANSI interpreters name them: the ANSI colour numbers
// 0-7 (black, red, green, yellow, blue, magenta, cyan, white) in the PC's order, and the nearest
// of the 16 VGA colours to a 24-bit or 256-colour value.
#pragma once

#include <cstdint>

namespace harbelin {

// ANSI colour n as a PC colour 0-7 (the PC puts blue in bit 0 and red in bit 2).
inline constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC colour (0 to count - 1) nearest to the red, green and blue levels (0-255) among the
// first `count` VGA colours: 16 for a foreground, 8 where a background has no bright colours.
uint8_t NearestPcColour(int red, int green, int blue, int count = 16);

// The PC colour nearest to colour n (0-255) of the 256-colour palette: 0-15 the ANSI colours
// themselves (8-15 the bright ones), 16-231 the 6x6x6 cube, 232-255 the grey ramp.
uint8_t PcColourOf256(int n, int count = 16);

}  // namespace harbelin
