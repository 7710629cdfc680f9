#include "platform/console/console.h"

#include <cstdlib>

namespace harbelin {
namespace {

Console* installed = nullptr;
int64_t tick_base_ms = 0;

}  // namespace

Console& TheConsole() {
  if (installed == nullptr) std::abort();  // start-up installs a console before anything else
  return *installed;
}

void SetConsole(Console* console) {
  installed = console;
}

uint16_t TickCount() {
  int64_t elapsed = TheConsole().MonotonicMs() - tick_base_ms;
  return static_cast<uint16_t>(elapsed * 182065 / 10000000);
}

void ResetTickCount() {
  tick_base_ms = TheConsole().MonotonicMs();
}

}  // namespace harbelin
