// The colours of the host terminal, without curses: the VGA's sixteen PC colours and the xterm
// 256-colour palette as 24-bit colours, the nearest of that palette to a 24-bit colour, a colour
// number for a terminal of direct colour, and the terminal types that draw 24-bit colour.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/screen.h"

namespace harbelin {

// PC colour 0-15 as the VGA text mode shows it (brown is the VGA's dark yellow, half its green).
TrueColour VgaColour(int pc_colour);

// Colour n (16-255) of the xterm palette: 16-231 the 6x6x6 cube, 232-255 the grey ramp.
TrueColour Xterm256Colour(int n);

// The colour of the cube and the grey ramp (16-255) nearest to c; the first sixteen are left
// out, as a terminal's theme may have changed them.
int NearestXterm256(TrueColour c);

// c as a colour number of a terminal of direct colour, whose numbers below `indexed` still name
// its palette: red * 65536 + green * 256 + blue, moved one green step up where it would fall
// among those numbers (a difference no eye sees).
int DirectColour(TrueColour c, int indexed);

// Whether COLORTERM says that the terminal draws 24-bit colour ("truecolor" or "24bit").
bool SaysTrueColour(const char* colorterm);

// The terminal types to try, best first, for a terminal of type `term` that draws 24-bit colour
// but whose own description has 256 colours or fewer: xterm-256color gives xterm-direct16 (the
// sixteen colours still indexed) and then xterm-direct.
std::vector<std::string> DirectColourTypes(std::string_view term);

}  // namespace harbelin
