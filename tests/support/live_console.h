// The in-memory console for tests and benchmarks against real peers: scripted keys, the grid
// kept at every key read, and either the test's virtual clock or, with real_time, the system's
// clock and a Wait that really blocks until the line wakes it or the time is up, as the real
// console does.
#pragma once

#include <poll.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/wake.h"
#include "support/snapshot_console.h"

namespace harbelin {

// on_wait runs whenever the program blocks. Without real_time the virtual clock jumps to the end
// of each wait. A key read when none is scripted answers Enter, as a user closing a box does.
class LiveConsole : public SnapshotConsole {
 public:
  std::function<void()> on_wait;
  bool real_time = false;

  WaitResult Wait(int timeout_ms) override {
    ++waits;
    if (on_wait) on_wait();
    if (!real_time) return MemoryConsole::Wait(timeout_ms);
    if (PendingKeys() > 0) return WaitResult::kKey;
    pollfd pfd{LineActivityFd(), POLLIN, 0};
    return poll(&pfd, 1, timeout_ms) > 0 ? WaitResult::kLine : WaitResult::kTimeout;
  }
  WaitResult WaitAlso(int timeout_ms, std::span<pollfd> fds) override {
    ++waits;
    if (on_wait) on_wait();
    return Console::WaitAlso(timeout_ms, fds);
  }
  int64_t MonotonicMs() override {
    if (!real_time) return MemoryConsole::MonotonicMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  uint8_t ReadKey() override {
    if (PendingKeys() > 0) return SnapshotConsole::ReadKey();
    at_keys.push_back(screen_);
    return 13;
  }
  // The screen's rows 1 to 3 each time a program is given the user's terminal.
  void Suspend() override {
    MemoryConsole::Suspend();
    at_suspend.push_back(RowText(1) + "|" + RowText(2) + "|" + RowText(3));
  }
  int waits = 0;
  std::vector<std::string> at_suspend;
};

}  // namespace harbelin
