/*
 * Queues bytes one at a time, waiting for room before each.
 */
#include "serial/line_send.h"

#include <cstdint>

#include "serial/com.h"
#include "serial/line_wait.h"

namespace harbelin {

SendStop SendBytes(std::string_view bytes, std::span<const uint8_t> commands) {
  for (char c : bytes) {
    // com_tx returns nothing, so only this wait can report a stop.
    if (const SendStop stop = WaitForTransmitRoom(true, commands); stop.stopped()) return stop;
    com_tx(static_cast<uint8_t>(c));
  }
  return {};
}

}  // namespace harbelin
