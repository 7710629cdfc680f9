// The ANSI interpreter on the line: the blocking form that the terminal loop calls after ESC "[",
// and the wait for a line byte that it shares with the terminal's escape path.
#pragma once

#include <cstdint>
#include <string_view>

#include "ansi/ansi_parser.h"

namespace harbelin {

// Module start: bold off, no cursor saved.
void AnsiModuleStart();

// The interpreter's state kept between sequences (BoldOn, SavedCursor).
AnsiParser& TheAnsiParser();

// Waits for the next received byte other than 0 (a 0 cannot be told from an empty line and is
// skipped). Meanwhile every key pressed goes to the line at once with one plain key read (an
// extended key thus as 0 and, at the next check, its scan code); no key command is carried out.
// Blocks in the console's wait while neither a byte nor a key is there.
uint8_t WaitLineByte();

// After ESC "[": takes the rest of the sequence from the line (through WaitLineByte), carries it
// out on the terminal screen and returns its text, "[" followed by every byte taken (see
// AnsiParser::kMaxText), for the capture file. The text stays valid until the next call.
std::string_view InterpretAnsi();

}  // namespace harbelin
