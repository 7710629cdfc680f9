#include "ansi/ansi.h"

#include "platform/console.h"
#include "platform/wake.h"
#include "serial/com.h"

namespace harbelin {

AnsiParser& TheAnsiParser() {
  static AnsiParser parser;
  return parser;
}

void AnsiModuleStart() {
  TheAnsiParser() = AnsiParser{};
}

uint8_t WaitLineByte() {
  for (;;) {
    // While bytes flow this is the whole cost: no system call, no key check.
    if (uint8_t b = com_rx(); b != 0) return b;
    if (KeyPressed()) {
      com_tx(ReadKey());
      continue;
    }
    if (!com_rx_empty()) continue;  // that 0 was a received NUL
    // Clear the old wake-up before the last look at the ring, so that bytes which come after it
    // still end the wait below.
    ConsumeLineActivity();
    if (!com_rx_empty()) continue;
    TheConsole().Wait(-1);
  }
}

std::string_view InterpretAnsi() {
  AnsiParser& parser = TheAnsiParser();
  parser.Begin();
  while (!parser.Feed(WaitLineByte(), Scr())) {
  }
  return parser.Text();
}

}  // namespace harbelin
