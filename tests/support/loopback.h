// A listening TCP socket on 127.0.0.1 at a port of the system's choice, for the tests' peers.
#pragma once

#include <cstdint>

#include "platform/unique_fd.h"

namespace harbelin {

// Listens (without blocking when asked) and sets *port; an empty descriptor, with errno set,
// when no socket can be had.
UniqueFd ListenOnLoopback(uint16_t* port, bool nonblocking = false, int backlog = 4);

}  // namespace harbelin
