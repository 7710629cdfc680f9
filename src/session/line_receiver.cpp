#include "session/line_receiver.h"

#include <algorithm>

#include "platform/console/console.h"
#include "serial/com.h"
#include "session/line_speed.h"

namespace harbelin {
namespace {

// Without a carrier the line is looked at this often: a board that hung up ends the wait soon,
// while the bytes of a sequence that are still on their way (a cable without carrier detect)
// get time to arrive.
constexpr int kCarrierLookMs = 100;

Receiver receiver;

}  // namespace

Receiver& TheReceiver() {
  return receiver;
}

void AnsiModuleStart() {
  receiver = Receiver{};
}

std::optional<uint8_t> WaitSequenceByte() {
  int64_t last_byte_ms = -1;  // read only when the ring is empty, so a flood costs no clock
  for (;;) {
    // While bytes flow this is the whole cost: no system call, no key check. Line speed
    // emulation lets a sequence's bytes go at its pace, as it does the text's.
    if (ReceiveAllowance() > 0) {
      if (uint8_t b = com_rx(); b != 0) {
        ReceiveTaken(1);
        return b;
      }
    }
    if (KeyPressed()) {
      com_tx(ReadKey());
      continue;
    }
    // The console is looked up only here: a sequence's bytes in a flood need none of it.
    const int64_t now = TheConsole().MonotonicMs();
    if (last_byte_ms < 0) last_byte_ms = now;
    const int64_t quiet = now - last_byte_ms;
    if (quiet >= kSequenceQuietMs) return std::nullopt;
    const int wait = static_cast<int>(std::min<int64_t>(kSequenceQuietMs - quiet, kCarrierLookMs));
    // A received NUL returns at once, and the next look takes the byte after it.
    if (WaitForDueByte(wait) == WaitResult::kTimeout && !com_carrier() && com_rx_empty())
      return std::nullopt;
  }
}

void FinishSequence(Screen& screen, ReceiveSink& sink) {
  while (receiver.InSequence()) {
    if (std::optional<uint8_t> b = WaitSequenceByte()) {
      receiver.Take(*b, screen, sink);
    } else {
      receiver.EndSequence(screen, sink);
    }
  }
}

}  // namespace harbelin
