/*
 * Sends bytes one by one, waiting for room before com_tx, whose own wait ignores Esc.
 */
#include "serial/line_send.h"

#include <cstdint>

#include "serial/com.h"
#include "serial/line_wait.h"

namespace harbelin {

bool SendBytes(std::string_view bytes) {
  for (char c : bytes) {
    if (!WaitForTransmitRoom(true)) return false;
    com_tx(static_cast<uint8_t>(c));
  }
  return true;
}

}  // namespace harbelin
