// Message cards ("Vossletts"): short texts composed off-line into one of 26 slot files and sent
// later to a board's message editor as a framed picture: the current border around the text,
// an optional shadow and line colours, the configured top string in the top edge and the date
// and time of sending in the bottom edge. Lines sent end with CR alone.
#pragma once

#include <string>

#include "session/own_files.h"  // SlotFileName

namespace harbelin {

// A slot file (SlotFileName) holds one CR LF line per row of the composing box, down to the
// last row with text.

// The Vosslett menu (Alt-F): Compose, Send, Design a Border. It comes back after composing or
// designing and ends after a send or on Esc.
void MessageCardMenu();

// Asks for a slot letter and lets the user type the card in the text box; F10 writes the slot
// file, replacing what it held. Esc at the slot question or in the box leaves the slot as it
// was. A slot file that cannot be written is reported in a box.
void ComposeCard();

// Asks for a slot, shadow, colour, clearing the board's screen first, and the border, then
// sends the card. Nothing is sent for a slot that was never composed, on Esc at any question,
// while the line is off-line (said in a box), or when the slot file cannot be read (said in a
// box naming it).
void SendCard();

}  // namespace harbelin
