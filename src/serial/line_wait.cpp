#include "serial/line_wait.h"

#include <optional>

#include "platform/line/call_questions.h"
#include "platform/pc/io_ports.h"
#include "platform/wake.h"
#include "serial/com.h"

namespace harbelin {

namespace {

// What the waits for room have learnt of the line: that it has shown carrier, so that its loss
// means the call has ended (a line that never had it, as a three-wire cable, is waited for);
// and that a wait stopped on a key, with the ring full ever since.
bool line_had_carrier = false;
bool line_stuck = false;

// The line wait; with a carrier given, a carrier other than it ends the wait too.
WaitResult WaitOnLine(int timeout_ms, std::optional<bool> carrier) {
  if (!com_rx_empty()) return WaitResult::kLine;
  // Clear the old wake-up before the last look at the ring, so that bytes which come after it
  // still end the wait.
  ConsumeLineActivity();
  if (carrier) {
    // The carrier is looked at with interrupts off, after asking for the wake-up: a change
    // after the look still ends the wait.
    DisableInterrupts();
    const bool now = com_carrier();
    if (now == *carrier) WakeForegroundOnCarrierChange();
    EnableInterrupts();
    if (now != *carrier) return WaitResult::kTimeout;
  }
  if (!com_rx_empty()) return WaitResult::kLine;
  if (AnswerCallQuestions()) return WaitResult::kTimeout;
  return TheConsole().Wait(timeout_ms);
}

}  // namespace

WaitResult WaitForLine(int timeout_ms) {
  return WaitOnLine(timeout_ms, std::nullopt);
}

WaitResult WaitForLineOrCarrier(int timeout_ms, bool carrier) {
  return WaitOnLine(timeout_ms, carrier);
}

bool WaitForCarrierLoss(int timeout_ms) {
  Console& console = TheConsole();
  const int64_t deadline = console.MonotonicMs() + timeout_ms;
  for (;;) {
    ConsumeLineActivity();
    // Looked at with interrupts off after asking for the wake-up: a drop after the look still
    // ends the wait.
    DisableInterrupts();
    const bool carrier = com_carrier();
    if (carrier) WakeForegroundOnCarrierChange();
    EnableInterrupts();
    if (!carrier) return true;
    const int64_t left = deadline - console.MonotonicMs();
    if (left <= 0) return false;
    console.WaitLine(static_cast<int>(left));
  }
}

bool ReadyOrWakeOnInterrupt(const std::function<bool()>& ready) {
  const InterruptsOff off;
  const bool now = ready();
  if (!now) WakeForegroundOnInterrupt();
  return now;
}

void ForgetTransmitWaits() {
  line_had_carrier = false;
  line_stuck = false;
}

SendStop WaitForTransmitRoom(bool take_commands, std::span<const uint8_t> commands) {
  if (com_tx_ready()) {
    line_stuck = false;
    return {};
  }
  if (line_stuck) return {SendStop::Why::kLineStuck};
  Console& console = TheConsole();
  for (;;) {
    // The program is ending: the byte may be dropped, the end may not wait for the line.
    if (TerminationRequested() != 0) return {SendStop::Why::kEnding};
    if (const StopKey key = console.TakeStopKey(commands, take_commands); key.found()) {
      line_stuck = true;
      if (key.escape) return {SendStop::Why::kEscape};
      return {SendStop::Why::kCommandKey, key.command};
    }
    ConsumeLineActivity();
    // Room and carrier are looked at with interrupts off, after asking for the wake-up: an
    // interrupt or a carrier change after the look still ends the wait.
    DisableInterrupts();
    const bool room = com_tx_ready(), carrier = com_carrier();
    if (!room) WakeForegroundOnInterrupt();
    EnableInterrupts();
    if (room) return {};
    // The call has ended, or there is none: the line may never take the rest. The end of a call
    // comes with a change of carrier, which wakes the wait.
    line_had_carrier = line_had_carrier || carrier;
    if ((line_had_carrier && !carrier) || com_no_call()) return {SendStop::Why::kCarrierLost};
    console.WaitLine(-1);
  }
}

}  // namespace harbelin
