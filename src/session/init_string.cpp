/*
 * Sends the init string and later reads its answer off the line. SendInitString sets answer_due
 * and starts the quiet time; AwaitInitAnswer then gathers bytes into lines until one ends the
 * answer, the line stays quiet or a key is pressed.
 */
#include "session/init_string.h"

#include <cstdint>
#include <string>

#include "config/config_record.h"
#include "platform/console/console.h"
#include "serial/com.h"
#include "serial/line_wait.h"

namespace harbelin {
namespace {

constexpr int64_t kQuietMs = 2000;
constexpr size_t kLongestLine = 80;

bool answer_due = false;
int64_t quiet_since = 0;  // the init string or the last byte of its answer

bool EndsAnswer(const std::string& line) {
  return line == "OK" || line == "ERROR" || line == "0" || line == "4";
}

}  // namespace

void SendInitString() {
  com_tx_string(Config().InitString.str() + "\r");
  answer_due = true;
  quiet_since = TheConsole().MonotonicMs();
}

void AwaitInitAnswer() {
  if (!answer_due) return;
  // Cleared at the start, so that every way out, the time limit too, leaves nothing for the next
  // dial to wait for.
  answer_due = false;
  Console& console = TheConsole();
  std::string line;
  for (;;) {
    const int64_t left = quiet_since + kQuietMs - console.MonotonicMs();
    if (left <= 0 || KeyPressed()) return;
    if (com_rx_empty()) {
      WaitForLine(static_cast<int>(left));
      continue;
    }
    const uint8_t b = com_rx();
    quiet_since = console.MonotonicMs();
    if (b != '\r' && b != '\n') {
      if (line.size() < kLongestLine) line.push_back(static_cast<char>(b));
    } else if (EndsAnswer(line)) {
      return;
    } else {
      // An echoed command, or the empty line between CR and LF, is dropped here.
      line.clear();
    }
  }
}

}  // namespace harbelin
