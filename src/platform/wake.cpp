/*
 * Wakes waits through one eventfd shared by the whole process, and keeps the first termination
 * signal in a flag for them to test.
 */
#include "platform/wake.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/fatal.h"
#include "platform/fd_io.h"

namespace harbelin {
namespace {

volatile sig_atomic_t termination_signal = 0;

int WakeFd() {
  static const int fd = [] {
    int made = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    Check(made >= 0, "no eventfd for the line wake-up");
    return made;
  }();
  return fd;
}

}  // namespace

void NotifyLineActivity() {
  PostEvent(WakeFd());
}

int LineActivityFd() {
  return WakeFd();
}

bool ConsumeLineActivity() {
  // The read resets the whole counter, so several notifications count as one; with none pending,
  // EFD_NONBLOCK makes it fail at once.
  uint64_t value = 0;
  return read(WakeFd(), &value, sizeof value) == sizeof value;
}

void RequestTermination(int signal) {
  // Set before the wake-up, so that a woken wait finds it.
  if (termination_signal == 0) termination_signal = signal;
  NotifyLineActivity();
}

int TerminationRequested() {
  return termination_signal;
}

void ClearTerminationRequest() {
  termination_signal = 0;
}

}  // namespace harbelin
