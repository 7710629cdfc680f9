// Code page 437: the glyph of every byte as a Unicode code point, and back. Control codes are
// glyphs too (0x01 is a smiling face, 0x1B a left arrow), as on the PC's text screen; no glyph
// is a control character of the host terminal, so drawing a byte can never command it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harbelin {

// The glyph drawn for a CP437 byte; 0x00 is blank (a space), 0xFF a no-break space.
char32_t Cp437Glyph(uint8_t byte);

// The CP437 byte whose glyph is code_point (ASCII maps to itself, a space to 0x20), or -1 when
// code page 437 has no such character.
int Cp437FromUnicode(char32_t code_point);

// For a host terminal that cannot show the glyphs (a locale that is not UTF-8): an ASCII
// character that stands in for the glyph (a letter without its accent, + for a corner, # for
// a block); ASCII bytes stand for themselves and 0x00 and 0xFF for a blank.
char Cp437Ascii(uint8_t byte);

// The terminal's line-drawing character nearest to the glyph, by its VT100 name as terminal
// descriptions list them (q a horizontal line, l an upper-left corner, a a shade, ...; double
// lines are drawn single); 0 for a glyph that has none.
char Cp437LineDrawing(uint8_t byte);

// Appends the UTF-8 encoding of code_point to out.
void AppendUtf8(std::string& out, char32_t code_point);

// The glyphs of the bytes as UTF-8 text.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace harbelin
