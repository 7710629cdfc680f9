#include "setup/hardware_setup.h"

#include <string_view>

#include "config/config_record.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "setup/setup_screen.h"
#include "ui/line_input.h"

namespace harbelin {
namespace {

// Writes the prompt and waits, without echo, for one of the accepted keys (letters in either
// case); gives it in upper case. With repeat the prompt is written again behind the last one
// after every other key. An extended key is never an answer: its scan code is no digit typed.
char AskKey(std::string_view prompt, std::string_view accepted, bool repeat) {
  Write(prompt);
  for (;;) {
    const ExtKey key = ReadExtKey();
    const char c = AsciiUpper(static_cast<char>(key.character));
    if (c != 0 && accepted.find(c) != std::string_view::npos) return c;
    if (repeat) Write(prompt);
  }
}

uint8_t Digit(char c) {
  return static_cast<uint8_t>(c - '0');
}

void AskHardware(int choice) {
  ConfigRecord& config = Config();
  switch (choice) {
    case 1:
      config.Port =
          Digit(AskKey("     What port is your modem installed on? (1-4): ", "1234", true));
      break;
    case 2:
      switch (AskKey("     What speed should it be initialized at? ", "1239", true)) {
        case '1':
          config.Baud = 1200;
          break;
        case '2':
          config.Baud = 2400;
          break;
        case '3':
          config.Baud = 300;
          break;
        default:
          config.Baud = 9600;
      }
      break;
    case 3:
      config.DataBits = Digit(AskKey("     How many data bits (7/8)? ", "78", false));
      break;
    case 4:
      config.Parity = AskKey("     Parity (e/o/N)? ", "ENO", false);
      break;
    case 5:
      config.StopBits = Digit(AskKey("     Number of stop bits (1/2)? ", "12", false));
      break;
  }
}

}  // namespace

void HardwareSetup() {
  static const MenuRecord kMenu =
      MakeMenu("Hardware", {"Port", "Baud", "Data bits", "pArity", "Stop bits"}, "PBDAS");
  RunSubScreen(kMenu, true, AskHardware);
}

}  // namespace harbelin
