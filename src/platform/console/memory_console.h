// The in-memory console of the tests: the same grid, keys the test scripts, a clock the test
// sets, and a record of the tones and delays asked for.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console/console.h"

namespace harbelin {

// Thrown when the program waits for a key that the test never scripted.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the test scripted no further key") {}
};

class MemoryConsole : public Console {
 public:
  MemoryConsole();

  // Scripting keys: characters as they are, extended keys as 0 and the scan code.
  void Type(std::string_view text);
  void Key(uint8_t character);
  void Extended(uint8_t scan_code);
  size_t PendingKeys() const { return keys_.size(); }

  // The clock: the wall time at monotonic 0, and moving it on.
  void SetTime(DateTime time);
  void Advance(int64_t ms) { now_ms_ += ms; }

  // Rows of the grid as text (CP437 bytes), for assertions.
  std::string RowText(int row) const;

  // Every tone started (0 for silence) and the total of all delays, in order of the calls.
  std::vector<unsigned> tones;
  int64_t delayed_ms = 0;
  int flushes = 0;
  int suspends = 0;

  // Runs whenever the program blocks in Wait or WaitLine: the moment a board's next bytes or the
  // user's next key can arrive (a test pumps its UART or types there).
  std::function<void()> on_wait;
  // How long WaitLine waits for real for the serial layer's wake-up (for UARTs with their own
  // service thread); 0, the default, only looks.
  int line_wait_ms = 0;
  // The rows of the host terminal that TerminalRows reports.
  int terminal_rows = kFont8x8Rows;

  bool KeyPressed() override { return !keys_.empty(); }
  uint8_t ReadKey() override;
  // Without keys, line activity or on_wait, a Wait without a time limit throws KeysExhausted,
  // as does a WaitLine without one that nothing ends.
  WaitResult Wait(int timeout_ms) override;
  WaitResult WaitLine(int timeout_ms) override;
  StopKey TakeStopKey(std::span<const uint8_t> commands, bool take_commands) override;
  void SetVideoMode(bool font8x8) override { screen_.Reset(font8x8 ? kFont8x8Rows : kNormalRows); }
  int TerminalRows() override { return terminal_rows; }
  void Sound(unsigned hz) override { tones.push_back(hz); }
  void NoSound() override { tones.push_back(0); }
  void Delay(unsigned ms) override;
  DateTime Now() override;
  int64_t MonotonicMs() override { return now_ms_; }
  int MsToNextSecond() override { return static_cast<int>(1000 - now_ms_ % 1000); }
  // The idle wait's limit. Unset, the next second: a wait without a limit would throw here, and
  // a test's loop goes on as its time passes.
  std::optional<int> idle_wait_ms;
  int IdleWaitMs() override { return idle_wait_ms.value_or(MsToNextSecond()); }
  void Flush(bool) override { ++flushes; }
  void Suspend() override { ++suspends; }
  void Resume() override {}

 private:
  std::deque<uint8_t> keys_;
  DateTime base_{1993, 5, 7, 9, 5, 3};
  int64_t now_ms_ = 0;
};

}  // namespace harbelin
