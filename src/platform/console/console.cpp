/*
 * Holds the installed console and the tick base, which the free functions share, and a default
 * wait built on poll.
 */
#include "platform/console/console.h"

#include <vector>

#include "platform/fatal.h"
#include "platform/wake.h"

namespace harbelin {
namespace {

Console* installed = nullptr;
int64_t tick_base_ms = 0;

}  // namespace

WaitResult Console::WaitAlso(int timeout_ms, std::span<pollfd> fds) {
  // Returning here leaves the caller's revents untouched.
  if (KeyPressed()) return WaitResult::kKey;
  std::vector<pollfd> all(fds.begin(), fds.end());
  all.push_back(pollfd{LineActivityFd(), POLLIN, 0});
  const int ready = poll(all.data(), all.size(), timeout_ms);
  for (size_t i = 0; i < fds.size(); ++i) fds[i].revents = all[i].revents;
  if (KeyPressed()) return WaitResult::kKey;
  // A poll cut short by a signal (-1) also gives kTimeout.
  return ready > 0 ? WaitResult::kLine : WaitResult::kTimeout;
}

Console& TheConsole() {
  Check(installed != nullptr, "no console installed");  // start-up installs one first
  return *installed;
}

void SetConsole(Console* console) {
  installed = console;
}

uint16_t TickCount() {
  int64_t elapsed = TheConsole().MonotonicMs() - tick_base_ms;
  // Whole ticks, so 1000 ms gives 18; the cast wraps to 0 after 65535, about an hour.
  return static_cast<uint16_t>(elapsed * 182065 / 10000000);
}

void ResetTickCount() {
  tick_base_ms = TheConsole().MonotonicMs();
}

}  // namespace harbelin
