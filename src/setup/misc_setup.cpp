#include "setup/misc_setup.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_record.h"
#include "messages/borders.h"
#include "platform/console/console.h"
#include "platform/console/echoed_line.h"
#include "setup/setup_screen.h"
#include "ui/line_input.h"

namespace harbelin {
namespace {

bool AskYes(std::string_view question, bool new_line = true) {
  Write(question);
  const bool yes = AskYesNo() == 'Y';
  if (new_line) WriteLine();
  return yes;
}

// The line as a whole decimal number of seconds: blanks before it skipped, a sign allowed. A
// line that is no such number gives 0; one outside what the 16-bit field holds gives nothing.
std::optional<uint16_t> PauseValue(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
  bool negative = false;
  if (!line.empty() && (line[0] == '+' || line[0] == '-')) {
    negative = line[0] == '-';
    line.remove_prefix(1);
  }
  if (line.empty() || line.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  unsigned long value = 0;
  for (char digit : line) {
    value = value * 10 + static_cast<unsigned>(digit - '0');
    if (value > 0xFFFF) return std::nullopt;
  }
  if (negative && value != 0) return std::nullopt;
  return static_cast<uint16_t>(value);
}

uint16_t AskPause() {
  for (;;) {
    Write("     Pause how many seconds between redials? ");
    const std::string line = ReadEchoedLine();
    if (std::optional<uint16_t> pause = PauseValue(line)) return *pause;
    ShowSetupFailure("Not a pause: " + line, "Type a number of seconds from 0 to 65535.");
  }
}

}  // namespace

void MiscSetup() {
  ConfigRecord& config = Config();
  config.CallWaiting = AskYes("     Do you have call waiting? ");
  config.RedialPause = AskPause();
  config.StatusLine = AskYes("     Do you want a status line? ");
  config.SoundOn = AskYes("     Do you want sound? ");
  config.CaptureAnsi = AskYes("     Do you want to capture ANSI sequences? ");
  if (AskYes("     Do you want borders around your quotes? ")) {
    // The selection stores its choice in QuoteBorders itself.
    uint8_t number = 0;
    SelectBorder(number, CurrentBorder);
  }
  config.KeepLog = AskYes("     Maintain a log file? ");
  config.AddLineFeeds = AskYes("     Start up with line feeds on? ");
  config.LocalEcho = AskYes("     Start with local echo on? ", false);
}

}  // namespace harbelin
