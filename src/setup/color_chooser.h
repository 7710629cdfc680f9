// The colour chooser: a table of all 128 attributes (eight backgrounds across, sixteen
// foregrounds down) in which the arrow keys move a blinking mark.
#pragma once

#include <cstdint>

namespace harbelin {

// Shows the table with the mark on attr. Up and Down move by one attribute, Left and Right by
// one background, wrapping within 0 to 127. Enter stores the marked attribute into attr; Esc
// leaves attr as it was.
void ColorChooser(uint8_t& attr);

}  // namespace harbelin
