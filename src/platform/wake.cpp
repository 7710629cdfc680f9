#include "platform/wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace harbelin {
namespace {

int WakeFd() {
  static const int fd = [] {
    int made = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (made < 0) std::abort();
    return made;
  }();
  return fd;
}

}  // namespace

void NotifyLineActivity() {
  uint64_t one = 1;
  // A full counter still wakes the reader, so a failed write loses nothing.
  [[maybe_unused]] ssize_t n = write(WakeFd(), &one, sizeof one);
}

int LineActivityFd() {
  return WakeFd();
}

bool ConsumeLineActivity() {
  uint64_t value = 0;
  return read(WakeFd(), &value, sizeof value) == sizeof value;
}

}  // namespace harbelin
