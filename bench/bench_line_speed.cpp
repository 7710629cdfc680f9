// Line speed emulation against the real clock: the terminal loop on a threaded UART over a line
// that floods without end, its waits real sleeps. The bytes shown are counted from the screen
// (rows scrolled off, and the cursor), after every pass. Reports the rate shown against the
// line's (bps / 10 bytes a second) and the largest burst: how far the screen ever ran ahead of
// the pace since any earlier moment, in ms of the line's time. The goals are 2% and 100 ms.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "config/config_record.h"
#include "core/modules.h"
#include "core/terminal.h"
#include "platform/console/memory_console.h"
#include "platform/exit_hooks.h"
#include "platform/line/line_device.h"
#include "platform/wake.h"
#include "serial/com.h"
#include "serial/com_ports.h"
#include "session/line_speed.h"
#include "session/terminal_state.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

// Letters without end: each shows as one cell, so the cells count the bytes.
class FloodLine : public LineDevice {
 public:
  void AddPollFds(std::vector<pollfd>&, bool) override {}
  int TimeoutMs() override { return -1; }
  void Service(const pollfd*, size_t) override {}
  size_t Receive(uint8_t* buf, size_t n) override {
    for (size_t i = 0; i < n; ++i) buf[i] = static_cast<uint8_t>('A' + at_++ % 26);
    return n;
  }
  size_t Send(const uint8_t*, size_t n) override { return n; }
  void SetLine(const LineSettings&) override {}
  void SetModemLines(bool, bool) override {}
  bool Carrier() override { return true; }

 private:
  uint64_t at_ = 0;
};

// The in-memory screen and keyboard with the real clock: its waits sleep until the serial
// layer's wake-up or the time limit.
class RealTimeConsole : public MemoryConsole {
 public:
  int64_t MonotonicMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  int MsToNextSecond() override { return static_cast<int>(1000 - MonotonicMs() % 1000); }
  int IdleWaitMs() override { return -1; }
  WaitResult Wait(int timeout_ms) override {
    pollfd pfd{LineActivityFd(), POLLIN, 0};
    return poll(&pfd, 1, timeout_ms) > 0 ? WaitResult::kLine : WaitResult::kTimeout;
  }
};

void BM_LineSpeed(benchmark::State& state) {
  const auto bps = static_cast<uint16_t>(state.range(0));
  const double seconds = static_cast<double>(state.range(1));
  RealTimeConsole console;
  SetConsole(&console);
  StartModules();
  Config() = DefaultConfig();
  Config().StatusLine = false;
  Config().Baud = bps;
  com_attach_uart(2, std::make_unique<FloodLine>(), ComUartMode::kThreaded);
  uint16_t result = 0;
  if (com_install(2, result) != 0) {
    state.SkipWithError("com_install failed");
    return;
  }
  ResetTerminalState();
  Window(1, 1, 80, 25);
  SetLineSpeedOn(true);
  const Screen& screen = Scr();
  auto shown = [&] {
    return static_cast<double>(
        console.scrollback().Pushed() * 80 +
        static_cast<uint64_t>((screen.WhereY() - 1) * 80 + screen.WhereX() - 1));
  };
  const double per_ms = bps / 10000.0;  // bytes a millisecond
  double rate = 0, most_ahead_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double first = shown();
    double elapsed_ms = 0;
    // The least of (bytes shown - bytes the line carried) so far: the screen is ahead at a moment
    // by what it showed beyond the line's pace since any moment before.
    double lowest = 0;
    while (elapsed_ms < seconds * 1000) {
      TerminalPass();
      elapsed_ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      const double lead = shown() - first - elapsed_ms * per_ms;
      lowest = std::min(lowest, lead);
      most_ahead_ms = std::max(most_ahead_ms, (lead - lowest) / per_ms);
    }
    rate = (shown() - first) / (elapsed_ms / 1000);
  }
  const double target = bps / 10.0;
  state.counters["shown_B/s"] = rate;
  state.counters["line_B/s"] = target;
  state.counters["off_%"] = (rate - target) / target * 100;
  state.counters["ahead_ms"] = most_ahead_ms;
  std::printf(
      "%u bps: %.1f bytes a second shown for %.1f (%+.2f%%, goal 2%%), at most %.1f ms "
      "ahead of the line (goal 100 ms)\n",
      bps, rate, target, (rate - target) / target * 100, most_ahead_ms);
  SetLineSpeedOn(false);
  RunExitChain(ExitState{});
  com_reset_ports();
  ResetComDriver();
  SetConsole(nullptr);
}

BENCHMARK(BM_LineSpeed)
    ->Args({2400, 10})
    ->Args({38400, 5})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace harbelin

BENCHMARK_MAIN();
