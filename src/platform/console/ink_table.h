// The 24-bit colours of cells, kept once for the whole program: a cell holds a number into this
// table (Cell::ink), so that the cells every text flood writes stay four bytes. The table holds at
// most kMostInks colour pairs; when a new one finds it full, it starts again with the pairs the
// screen shows, whose cells get their new numbers. Cells kept elsewhere (the scrollback, a box's
// saved cells) may then hold a number that names another pair: InkOf gives a pair only for a
// cell of the attribute it was made for, so such a cell shows its attribute's colours, or the
// colours of a pair whose nearest PC colours are the same as its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/console/screen.h"

namespace harbelin {

struct Ink {
  TrueColour fg, bg;
  uint8_t attr = 0;  // the attribute of the cells given these colours
  bool operator==(const Ink&) const = default;
};

inline constexpr size_t kMostInks = 65535;

// The number of the pair for cells of ink.attr; 0 when both colours are off. A full table starts
// again, keeping the pairs of screen's cells (which get their new numbers).
uint16_t InkNumber(const Ink& ink, Screen& screen);

// The cell's 24-bit colours; none when it has none, or its number was made for another attribute.
const Ink* InkOf(Cell cell);

}  // namespace harbelin
