// The one blocking wait of the foreground: until the receive ring holds a byte, a key is
// waiting, or a deadline passes. Every loop that watches the line waits here, so none spins.
#pragma once

#include "platform/console/console.h"

namespace harbelin {

// Returns kLine at once when the receive ring holds a byte; otherwise blocks in the console's
// Wait until a key, a byte or timeout_ms (-1: no limit).
WaitResult WaitForLine(int timeout_ms);

}  // namespace harbelin
