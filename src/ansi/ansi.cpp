#include "ansi/ansi.h"

#include "platform/console/console.h"
#include "serial/com.h"
#include "serial/line_wait.h"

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
    WaitForLine(-1);  // returns at once when that 0 was a received NUL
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
