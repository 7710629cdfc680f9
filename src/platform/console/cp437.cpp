#include "platform/console/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace harbelin {
namespace {

// Bytes 0x00-0x1F and 0x7F-0xFF; 0x20-0x7E are ASCII and need no table.
constexpr char32_t kLow[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Indexed by byte - 0x80, so the order is the data: 0xDB is entry 0x5B, the full block U+2588. An
// entry added or dropped in the middle would shift the glyphs after it.
constexpr char32_t kHigh[128] = {
    // 0x80
    U'\u00C7',
    U'\u00FC',
    U'\u00E9',
    U'\u00E2',
    U'\u00E4',
    U'\u00E0',
    U'\u00E5',
    U'\u00E7',
    U'\u00EA',
    U'\u00EB',
    U'\u00E8',
    U'\u00EF',
    U'\u00EE',
    U'\u00EC',
    U'\u00C4',
    U'\u00C5',
    // 0x90
    U'\u00C9',
    U'\u00E6',
    U'\u00C6',
    U'\u00F4',
    U'\u00F6',
    U'\u00F2',
    U'\u00FB',
    U'\u00F9',
    U'\u00FF',
    U'\u00D6',
    U'\u00DC',
    U'\u00A2',
    U'\u00A3',
    U'\u00A5',
    U'\u20A7',
    U'\u0192',
    // 0xA0
    U'\u00E1',
    U'\u00ED',
    U'\u00F3',
    U'\u00FA',
    U'\u00F1',
    U'\u00D1',
    U'\u00AA',
    U'\u00BA',
    U'\u00BF',
    U'\u2310',
    U'\u00AC',
    U'\u00BD',
    U'\u00BC',
    U'\u00A1',
    U'\u00AB',
    U'\u00BB',
    // 0xB0
    U'\u2591',
    U'\u2592',
    U'\u2593',
    U'\u2502',
    U'\u2524',
    U'\u2561',
    U'\u2562',
    U'\u2556',
    U'\u2555',
    U'\u2563',
    U'\u2551',
    U'\u2557',
    U'\u255D',
    U'\u255C',
    U'\u255B',
    U'\u2510',
    // 0xC0
    U'\u2514',
    U'\u2534',
    U'\u252C',
    U'\u251C',
    U'\u2500',
    U'\u253C',
    U'\u255E',
    U'\u255F',
    U'\u255A',
    U'\u2554',
    U'\u2569',
    U'\u2566',
    U'\u2560',
    U'\u2550',
    U'\u256C',
    U'\u2567',
    // 0xD0
    U'\u2568',
    U'\u2564',
    U'\u2565',
    U'\u2559',
    U'\u2558',
    U'\u2552',
    U'\u2553',
    U'\u256B',
    U'\u256A',
    U'\u2518',
    U'\u250C',
    U'\u2588',
    U'\u2584',
    U'\u258C',
    U'\u2590',
    U'\u2580',
    // 0xE0
    U'\u03B1',
    U'\u00DF',
    U'\u0393',
    U'\u03C0',
    U'\u03A3',
    U'\u03C3',
    U'\u00B5',
    U'\u03C4',
    U'\u03A6',
    U'\u0398',
    U'\u03A9',
    U'\u03B4',
    U'\u221E',
    U'\u03C6',
    U'\u03B5',
    U'\u2229',
    // 0xF0
    U'\u2261',
    U'\u00B1',
    U'\u2265',
    U'\u2264',
    U'\u2320',
    U'\u2321',
    U'\u00F7',
    U'\u2248',
    U'\u00B0',
    U'\u2219',
    U'\u00B7',
    U'\u221A',
    U'\u207F',
    U'\u00B2',
    U'\u25A0',
    U'\u00A0',
};

// Byte 0x7F lies between the two tables, so each lookup handles it by itself.
constexpr char32_t kDelete = U'\u2302';

// ASCII stand-ins for bytes 0x00-0x1F and 0x80-0xFF, in the order of the tables above.
constexpr std::string_view kAsciiLow = " oo*****#o#*****><|!PS_|^v><L-^v";
// Eight rows of 16 characters, joined by the compiler into one string; a row stands for one high
// nibble, from 0x8_ to 0xF_.
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    ":%#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#_[]\""
    "aBGpSsutFOOd8fen"
    "=+><||/~o..vn2# ";
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

// The VT100 line-drawing characters, by the CP437 bytes drawn with them.
constexpr std::array<char, 256> kLineDrawing = [] {
  // Value-initialised to zeros, so a byte that no group lists keeps 0, the answer for no
  // line-drawing character.
  std::array<char, 256> table{};
  const std::pair<std::string_view, char> groups[] = {
      {"\xC4\xCD", 'q'},          // horizontal lines
      {"\xB3\xBA", 'x'},          // vertical lines
      {"\xDA\xC9\xD5\xD6", 'l'},  // upper-left corners
      {"\xBF\xBB\xB8\xB7", 'k'},  // upper-right corners
      {"\xC0\xC8\xD4\xD3", 'm'},  // lower-left corners
      {"\xD9\xBC\xBE\xBD", 'j'},  // lower-right corners
      {"\xC3\xCC\xC6\xC7", 't'},  // tees pointing right
      {"\xB4\xB9\xB5\xB6", 'u'},  // tees pointing left
      {"\xC2\xCB\xD1\xD2", 'w'},  // tees pointing down
      {"\xC1\xCA\xCF\xD0", 'v'},  // tees pointing up
      {"\xC5\xCE\xD8\xD7", 'n'},  // crossings
      {"\xB0", 'h'},              // light shade: board of squares
      {"\xB1\xB2", 'a'},          // shades: checker board
      {"\xDB\xFE", '0'},          // blocks
      {"\x04", '`'},              // diamond
      {"\x07\xF9\xFA", '~'},      // bullets
      {"\x18", '-'},              // arrows up, down, right, left
      {"\x19", '.'},
      {"\x1A", '+'},
      {"\x1B", ','},
      {"\xF8", 'f'},  // degree
      {"\xF1", 'g'},  // plus-minus
      {"\xF3", 'y'},  // less or equal, greater or equal
      {"\xF2", 'z'},
      {"\xE3", '{'},  // pi
      {"\x9C", '}'},  // pound sign
  };
  for (const auto& [bytes, name] : groups) {
    // Where char is signed, bytes from 0x80 are negative; without the cast they would index before
    // the table.
    for (char b : bytes) table[static_cast<uint8_t>(b)] = name;
  }
  return table;
}();

// Code point and byte of every non-ASCII glyph, sorted by code point for the reverse lookup.
using ReverseTable = std::array<std::pair<char32_t, uint8_t>, 32 + 1 + 128 - 1>;

// Fills the 160 entries exactly: 31 low glyphs, the one for 0x7F and 128 high ones. The array size
// in ReverseTable has to follow any change to these loops.
ReverseTable MakeReverse() {
  ReverseTable table{};
  size_t n = 0;
  // Starts at 1 because byte 0 is drawn as a space too, and a space must map back to 0x20 only.
  for (int b = 1; b < 32; ++b) table[n++] = {kLow[b], static_cast<uint8_t>(b)};
  table[n++] = {kDelete, 0x7F};
  for (int b = 0; b < 128; ++b) table[n++] = {kHigh[b], static_cast<uint8_t>(0x80 + b)};
  // The tables are in byte order, not code point order, and the binary search in Cp437FromUnicode
  // needs the latter.
  std::sort(table.begin(), table.end());
  return table;
}

}  // namespace

// The order of the tests matters: once 0x7F is dealt with, byte - 0x80 lies within 0 to 127.
char32_t Cp437Glyph(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kDelete;
  return kHigh[byte - 0x80];
}

char Cp437Ascii(uint8_t byte) {
  if (byte < 0x20) return kAsciiLow[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x7F) return '^';
  return kAsciiHigh[byte - 0x80];
}

char Cp437LineDrawing(uint8_t byte) {
  return kLineDrawing[byte];
}

// ASCII is answered without the table. Control codes and U+007F are not in it, so they give -1;
// byte 0x7F is reached only through U+2302.
int Cp437FromUnicode(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  // Built at the first call that gets past the ASCII test and kept for the later ones.
  static const ReverseTable reverse = MakeReverse();
  // Pairs compare by code point, then byte; with 0 as the byte the search cannot land behind a
  // matching entry. U+00E9 finds its pair and gives 0x82.
  auto it =
      std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, uint8_t>{code_point, 0});
  // lower_bound stops at the first entry not below the key, which may be a different, larger code
  // point, hence the second test.
  if (it == reverse.end() || it->first != code_point) return -1;
  return it->second;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // The lead byte carries the top 4 bits and two continuation bytes carry 6 each: U+2588 becomes
    // E2 96 88.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // No glyph in the tables lies above U+FFFF, so three bytes for each input byte is the most that
  // can be needed.
  out.reserve(bytes.size() * 3);
  for (char c : bytes) AppendUtf8(out, Cp437Glyph(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace harbelin
