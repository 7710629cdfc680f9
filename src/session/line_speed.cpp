#include "session/line_speed.h"

#include <limits>
#include <optional>

#include "config/config_record.h"
#include "platform/ascii.h"
#include "platform/dos/dos_system.h"
#include "platform/line/call_questions.h"
#include "platform/wake.h"
#include "serial/com.h"
#include "serial/line_wait.h"
#include "session/line_pace.h"

namespace harbelin {
namespace {

constexpr std::string_view kVariable = "HARBELIN_LINE_SPEED";

bool emulating = false;
std::optional<uint32_t> board_speed;
LinePace pace;

// The pace at the speed in force now: the board's, else the port's (which the configuration,
// Alt-B, the entry dialled or a script's #BAUD set last), so that a new speed holds from the
// next byte on.
LinePace& Pace(int64_t now_ms) {
  const uint32_t port = com_speed();
  const uint32_t bps = board_speed.value_or(port != 0 ? port : Config().Baud);
  if (bps != pace.Speed()) pace.SetSpeed(bps, now_ms);
  return pace;
}

}  // namespace

bool LineSpeedOn() {
  return emulating;
}

void SetLineSpeedOn(bool on) {
  emulating = on;
  board_speed.reset();
  pace = LinePace{};
}

void SelectBoardSpeed(uint32_t bps) {
  board_speed = bps;
}

void ForgetBoardSpeed() {
  board_speed.reset();
}

size_t ReceiveAllowance() {
  if (!emulating) return std::numeric_limits<size_t>::max();
  const int64_t now = TheConsole().MonotonicMs();
  return Pace(now).Due(now);
}

void ReceiveTaken(size_t n) {
  if (emulating) pace.Taken(n);
}

bool ReceivedByteDue() {
  return !com_rx_empty() && ReceiveAllowance() > 0;
}

WaitResult WaitForDueByte(int timeout_ms) {
  if (!emulating || com_rx_empty()) return WaitForLine(timeout_ms);
  Console& console = TheConsole();
  const int64_t now = console.MonotonicMs();
  if (Pace(now).Due(now) > 0) return WaitResult::kLine;
  // Bytes that arrive meanwhile end the wait as ever; the caller finds them still held back.
  ConsumeLineActivity();
  if (AnswerCallQuestions()) return WaitResult::kTimeout;
  const int due_ms = pace.MsToNext(now);
  if (timeout_ms >= 0 && timeout_ms <= due_ms) return console.Wait(timeout_ms);
  const WaitResult woken = console.Wait(due_ms);
  return woken == WaitResult::kTimeout ? WaitResult::kLine : woken;
}

bool StartLineSpeed(std::string* why) {
  why->clear();
  const std::string value = GetEnv(kVariable);
  if (EqualIgnoringCase(value, "on")) return true;
  if (!value.empty() && !EqualIgnoringCase(value, "off")) {
    *why =
        std::string(kVariable) + "=" + value + " is neither on nor off: line speed emulation off.";
  }
  return false;
}

}  // namespace harbelin
