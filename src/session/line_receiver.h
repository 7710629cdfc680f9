// The receive path on the line: the one Receiver of the terminal, and the wait for the rest of
// an escape sequence that the terminal's escape path runs.
#pragma once

#include <cstdint>
#include <optional>

#include "ansi/receiver.h"

namespace harbelin {

// Module start: bold off, no cursor saved, no sequence begun.
void AnsiModuleStart();

// The terminal's receive path and the interpreter's state (TheReceiver().parser).
Receiver& TheReceiver();

// How long a sequence waits for its next byte before it is given up.
inline constexpr int kSequenceQuietMs = 2000;

// Waits for the next received byte other than 0 (a 0 cannot be told from an empty line and is
// skipped). Meanwhile every key pressed goes to the line at once with one plain key read (an
// extended key thus as 0 and, at the next check, its scan code); no key command is carried out.
// Gives up (nullopt) when kSequenceQuietMs pass without a byte, or when the carrier is gone
// with the ring empty. Blocks in the console's wait meanwhile, never spins.
std::optional<uint8_t> WaitSequenceByte();

// The escape path: while the receiver is inside a sequence, takes its bytes from the line
// (WaitSequenceByte) and pushes them in; a wait that gives up ends the sequence with what
// arrived (Receiver::EndSequence).
void FinishSequence(Screen& screen, ReceiveSink& sink);

}  // namespace harbelin
