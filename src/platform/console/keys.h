// Scan codes of the extended keys: a key read gives 0, then one of these. Code and tests name
// keys through here, never by number.
#pragma once

#include <cstdint>

#include "platform/ascii.h"

namespace harbelin::scan {

inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                         kF8 = 66, kF9 = 67, kF10 = 68;
inline constexpr uint8_t kShiftF1 = 84, kShiftF10 = 93;
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                         kDown = 80, kPgDn = 81, kIns = 82, kDel = 83, kCtrlEnd = 117,
                         kCtrlHome = 119;

// Alt plus a letter A to Z (either case), or 0 for a character that is no letter: the scan codes
// of the letter keys as the PC keyboard's rows lay them out.
constexpr uint8_t AltLetter(char letter) {
  constexpr uint8_t kCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  letter = AsciiUpper(letter);
  if (letter < 'A' || letter > 'Z') return 0;
  return kCodes[letter - 'A'];
}

inline constexpr uint8_t kAltA = AltLetter('A'), kAltB = AltLetter('B'), kAltC = AltLetter('C'),
                         kAltD = AltLetter('D'), kAltE = AltLetter('E'), kAltF = AltLetter('F'),
                         kAltG = AltLetter('G'), kAltH = AltLetter('H'), kAltI = AltLetter('I'),
                         kAltJ = AltLetter('J'), kAltK = AltLetter('K'), kAltL = AltLetter('L'),
                         kAltM = AltLetter('M'), kAltN = AltLetter('N'), kAltO = AltLetter('O'),
                         kAltP = AltLetter('P'), kAltQ = AltLetter('Q'), kAltR = AltLetter('R'),
                         kAltS = AltLetter('S'), kAltT = AltLetter('T'), kAltU = AltLetter('U'),
                         kAltV = AltLetter('V'), kAltW = AltLetter('W'), kAltX = AltLetter('X'),
                         kAltY = AltLetter('Y'), kAltZ = AltLetter('Z');

// Shift-F1 to Shift-F10 by number, 1 to 10.
constexpr uint8_t ShiftF(int n) {
  return static_cast<uint8_t>(kShiftF1 + n - 1);
}

}  // namespace harbelin::scan
