/*
 * Holds the pointer to the one installed console and counts clock ticks from a base time that
 * ResetTickCount moves up to now.
 */
#include "platform/console/console.h"

#include "platform/fatal.h"

namespace harbelin {
namespace {

Console* installed = nullptr;
int64_t tick_base_ms = 0;

}  // namespace

Console& TheConsole() {
  Check(installed != nullptr, "no console installed");  // start-up installs one first
  return *installed;
}

void SetConsole(Console* console) {
  installed = console;
}

uint16_t TickCount() {
  int64_t elapsed = TheConsole().MonotonicMs() - tick_base_ms;
  // 1000 ms give 18 ticks; the cast wraps the count to 0 after 65535, about an hour.
  return static_cast<uint16_t>(elapsed * 182065 / 10000000);
}

void ResetTickCount() {
  tick_base_ms = TheConsole().MonotonicMs();
}

}  // namespace harbelin
