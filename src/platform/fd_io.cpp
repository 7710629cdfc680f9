/*
 * Loops over write(2) until a buffer is gone; wakes an eventfd with one unchecked write.
 */
#include "platform/fd_io.h"

#include <unistd.h>

#include <cerrno>

namespace harbelin {

int WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Returning here keeps a zero-byte write from looping forever.
    if (n == 0) return EIO;
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return 0;
}

void PostEvent(int event_fd) {
  // An eventfd rejects writes shorter than eight bytes.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(event_fd, &one, sizeof one);
}

}  // namespace harbelin
