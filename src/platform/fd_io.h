// Writing to descriptors: every byte of a buffer, and the one count that wakes an eventfd.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace harbelin {

// Writes every byte, going on after a signal or a short write. 0 when all went, otherwise the
// errno of the failure (EIO for a write that took nothing).
int WriteAll(int fd, std::span<const uint8_t> bytes);
inline int WriteAll(int fd, std::string_view bytes) {
  return WriteAll(fd, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// Adds one to an eventfd's counter, waking whoever polls it. A full counter still wakes the
// reader, so a failed write loses nothing.
void PostEvent(int event_fd);

}  // namespace harbelin
