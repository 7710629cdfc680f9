// Sending many bytes to the line (a text file, a quote, a card, a macro): as com_tx does, but a
// sender that waits for a line that takes nothing can be stopped.
#pragma once

#include <string_view>

namespace harbelin {

// Puts the bytes into the transmit ring, first to last. While the ring is full it waits for
// room (WaitForTransmitRoom); an Esc typed then stops it, and so does the loss of carrier. Keys
// other than Esc stay for later. Returns true when every byte went into the ring; false when it
// stopped, the bytes before the stop having gone.
bool SendBytes(std::string_view bytes);

}  // namespace harbelin
