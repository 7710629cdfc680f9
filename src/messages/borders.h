// The borders that frame message cards and quotes: the 32-byte border record, the file
// "BORDERS.DAT" that keeps them in the order they were designed, the one current border the
// framing code reads, and the preview, selection screen and designer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pstring.h"
#include "session/own_files.h"  // kBorderFileName

namespace harbelin {

inline constexpr size_t kBorderRecordSize = 32;
// Border numbers are kept in one byte (QuoteBorders); 0 is "no border".
inline constexpr size_t kMaxBorders = 255;

// Eight pieces of at most three CP437 characters, in record order.
struct BorderRecord {
  PString<3> UpperLeft;
  PString<3> Top;
  PString<3> UpperRight;
  PString<3> RightSide;
  PString<3> LowerRight;
  PString<3> Bottom;
  PString<3> LowerLeft;
  PString<3> LeftSide;
};

void EncodeBorder(const BorderRecord& border, std::span<uint8_t, kBorderRecordSize> image);
// A length byte above 3 reads as 3.
BorderRecord DecodeBorder(std::span<const uint8_t, kBorderRecordSize> image);

// The border the card and quote senders frame with. Filled by SelectBorder whenever it shows a
// border, by the quote sender, by the designer, and its LeftSide by the quote menu; empty
// pieces until one of them has run.
extern BorderRecord CurrentBorder;

// Reads the borders of "BORDERS.DAT" (found in any letter case) in file order, at most 255.
// A file that cannot be read gives none and is reported in a box that names it, except a
// missing file when missing_ok. A damaged file (a partial record at its end, a length byte above
// 3) is reported in a box and gives its whole records, lengths cut to 3, so that the numbers of
// the borders before the damage stay as they were. Returns false when the file could not be
// read.
bool LoadBorders(std::vector<BorderRecord>& borders, bool missing_ok);

// Writes a sample of the border at the cursor: an empty line, then the top, a side line and
// the bottom, each indented by five blanks and ended by a new line.
void ShowBorder(const BorderRecord& border);

// Lets the user browse the borders on file with PgUp and PgDn (a ring: "No border.", 1, 2, ...,
// the last, "No border.") and choose one with Enter. On return number is the choice (0 for no
// border) and border holds the record of the chosen border, or, for 0, of the last border shown
// (unchanged when none was). The choice is also stored in QuoteBorders of the configuration.
// A missing or empty file offers only "No border.".
void SelectBorder(uint8_t& number, BorderRecord& border);

// The designer: asks for the eight pieces one by one over a cleared screen, showing the border
// after each, and appends it to "BORDERS.DAT" (created when missing; the whole file written
// beside and renamed into place) when the user says Y. The border designed stays in
// CurrentBorder, saved or not. A file that cannot be read or made, or one that holds 255
// borders already, is reported in a box before anything is asked (CurrentBorder then stays as
// it was); one that cannot be written, when the border is saved.
void DesignBorder();

}  // namespace harbelin
