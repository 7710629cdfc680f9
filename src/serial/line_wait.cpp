#include "serial/line_wait.h"

#include <optional>

#include "platform/line/call_questions.h"
#include "platform/pc/io_ports.h"
#include "platform/wake.h"
#include "serial/com.h"

namespace harbelin {

namespace {

// A wait for room stopped on a key, and the ring has had no room since.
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

SendStop WaitForTransmitRoom(bool take_commands) {
  if (com_tx_ready()) {
    line_stuck = false;
    return {};
  }
  if (line_stuck) return {SendStop::Why::kLineStuck};
  Console& console = TheConsole();
  for (;;) {
    // The program is ending: the byte may be dropped, the end may not wait for the line.
    if (TerminationRequested() != 0) return {SendStop::Why::kEnding};
    if (const StopKey key = console.TakeStopKey(kSendStopCommands, take_commands); key.found()) {
      line_stuck = true;
      if (key.escape) return {SendStop::Why::kEscape};
      return {SendStop::Why::kCommandKey, key.command};
    }
    ConsumeLineActivity();
    // Room and carrier are looked at with interrupts off, after asking for the wake-up: an
    // interrupt or a carrier change after the look still ends the wait.
    DisableInterrupts();
    const bool room = com_tx_ready(), carrier = com_carrier();
    if (!room && carrier) WakeForegroundOnInterrupt();
    EnableInterrupts();
    if (room) return {};
    if (!carrier) return {SendStop::Why::kCarrierLost};
    console.WaitLine(-1);
  }
}

}  // namespace harbelin
