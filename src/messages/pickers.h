// The two pop-up tables for what a keyboard cannot type into a board's message editor: an ANSI
// colour or attribute sequence, and an accented or inverted CP437 letter, each chosen with one
// key (upper and lower case differ). F1 in either shows its help section. Neither sends: the
// caller sends what it returns.
#pragma once

#include <cstdint>
#include <string>

namespace harbelin {

// ESC "[" and the code of the key: R G Y B M C W L foreground (31-37, 30 for L), the same in
// lower case background (41-47, 40), 1 blink (5m), 2 reverse (7m), 3 normal (0m), 4 intensity
// (1m), 5 clear screen (2J); any other key, Esc among them, gives ESC "[" "m".
std::string AnsiCodePicker();

// The CP437 byte of the key: N n E e C c a i ? ! give their accented or inverted letters
// (0xA5 0xA4 0x90 0x82 0x80 0x87 0xA0 0xA1 0xA8 0xAD); any other key gives its own code.
uint8_t ForeignLetterPicker();

}  // namespace harbelin
