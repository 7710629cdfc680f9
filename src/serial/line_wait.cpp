#include "serial/line_wait.h"

#include "platform/wake.h"
#include "serial/com.h"

namespace harbelin {

WaitResult WaitForLine(int timeout_ms) {
  if (!com_rx_empty()) return WaitResult::kLine;
  // Clear the old wake-up before the last look at the ring, so that bytes which come after it
  // still end the wait.
  ConsumeLineActivity();
  if (!com_rx_empty()) return WaitResult::kLine;
  return TheConsole().Wait(timeout_ms);
}

}  // namespace harbelin
