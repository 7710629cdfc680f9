#include "platform/console/console.h"

#include <cstdlib>

namespace harbelin {
namespace {

Console* installed = nullptr;
int64_t tick_base_ms = 0;

}  // namespace

uint8_t scan::AltLetter(char letter) {
  // Scan codes of the letter keys, A to Z, as the PC keyboard's rows lay them out.
  static constexpr uint8_t kCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  return kCodes[letter - 'A'];
}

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
