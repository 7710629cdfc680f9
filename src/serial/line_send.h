// Sending many bytes to the line (a text file, a quote, a card, a macro): as com_tx does, but a
// sender that waits for a line that takes nothing can be stopped.
#pragma once

#include <string_view>

#include "serial/line_wait.h"

namespace harbelin {

// Puts the bytes into the transmit ring, first to last. While the ring is full it waits for
// room (WaitForTransmitRoom), which a stop key typed then ends, taken: Esc, or one of commands
// for the caller to carry out; so does the loss of carrier. Other keys stay for later. Returns
// kNone when every byte went into the ring; otherwise why it stopped, the bytes before the stop
// having gone.
SendStop SendBytes(std::string_view bytes, std::span<const uint8_t> commands = kSendStopCommands);

}  // namespace harbelin
