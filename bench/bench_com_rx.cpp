// Received bytes through the whole receive path: a device, the UART's service thread and
// interrupt handler, the driver's ring, and com_rx in the foreground. Reports bytes per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "platform/line/line_device.h"
#include "serial/com.h"
#include "serial/com_ports.h"

namespace harbelin {
namespace {

constexpr size_t kBytesPerIteration = 1 << 20;

// A line that always has bytes: the fastest a device can be, so that what is measured is the
// UART, the ring and com_rx.
class EndlessLine : public LineDevice {
 public:
  EndlessLine() {
    for (size_t i = 0; i < pattern_.size(); ++i) pattern_[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  void AddPollFds(std::vector<pollfd>&, bool) override {}
  int TimeoutMs() override { return -1; }
  void Service(const pollfd*, size_t) override {}
  size_t Receive(uint8_t* buf, size_t n) override {
    for (size_t done = 0; done < n;) {
      const size_t chunk = std::min(n - done, pattern_.size() - at_);
      std::memcpy(buf + done, pattern_.data() + at_, chunk);
      done += chunk;
      at_ = (at_ + chunk) % pattern_.size();
    }
    return n;
  }
  size_t Send(const uint8_t*, size_t n) override { return n; }
  void SetLine(const LineSettings&) override {}
  void SetModemLines(bool, bool) override {}
  bool Carrier() override { return true; }

 private:
  std::vector<uint8_t> pattern_ = std::vector<uint8_t>(4096);
  size_t at_ = 0;
};

// A line read from a pipe that a writer thread keeps full: the cost of the kernel's reads added.
class PipeFedLine : public LineDevice {
 public:
  PipeFedLine() {
    signal(SIGPIPE, SIG_IGN);  // the writer learns of the end from its failing write
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    rx_ = fds[0];
    tx_ = fds[1];
    fcntl(rx_, F_SETFL, O_NONBLOCK);
    fcntl(rx_, F_SETPIPE_SZ, 1 << 20);
    writer_ = std::thread([this] {
      std::vector<uint8_t> block(64 * 1024, 0x5A);
      while (!stop_.load()) {
        if (write(tx_, block.data(), block.size()) < 0) break;
      }
    });
  }
  ~PipeFedLine() override {
    stop_.store(true);
    close(rx_);  // the writer's next write fails
    writer_.join();
    close(tx_);
  }
  void AddPollFds(std::vector<pollfd>& fds, bool) override {
    fds.push_back(pollfd{rx_, POLLIN, 0});
  }
  int TimeoutMs() override { return -1; }
  void Service(const pollfd*, size_t) override {}
  size_t Receive(uint8_t* buf, size_t n) override {
    const ssize_t got = read(rx_, buf, n);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
  size_t Send(const uint8_t*, size_t n) override { return n; }
  void SetLine(const LineSettings&) override {}
  void SetModemLines(bool, bool) override {}
  bool Carrier() override { return true; }

 private:
  int rx_ = -1, tx_ = -1;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

template <typename Line>
void BM_ComRx(benchmark::State& state) {
  com_reset_ports();
  ResetComDriver();
  com_attach_uart(1, std::make_unique<Line>(), ComUartMode::kThreaded);
  uint16_t result = 0;
  if (com_install(1, result) != 0) {
    state.SkipWithError("com_install failed");
    return;
  }
  uint32_t sum = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kBytesPerIteration; ++i) sum += com_rx_wait();
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytesPerIteration));
  com_deinstall();
  com_reset_ports();
  ResetComDriver();
}

// The same path without threads: the interrupt handler fills the ring from the UART, and the
// ring is emptied in the same thread, one after the other. A byte at a time with com_rx, it is
// the per-byte cost of the rings and the UART; in runs, as the terminal takes plain text, what
// is left is mostly the handler's own cost per byte, which the foreground pays during a flood.
template <bool kInRuns>
void BM_RingSynchronous(benchmark::State& state) {
  com_reset_ports();
  ResetComDriver();
  ComTestUart uart = com_attach_uart(1, std::make_unique<EndlessLine>(), ComUartMode::kSynchronous);
  uint16_t result = 0;
  com_install(1, result);
  uint32_t sum = 0;
  size_t taken = 0;
  for (auto _ : state) {
    uart.Pump();
    if constexpr (kInRuns) {
      for (std::span<const uint8_t> run = com_rx_peek(); !run.empty(); run = com_rx_peek()) {
        sum += run.front();
        taken += run.size();
        com_rx_take(run.size());
      }
    } else {
      for (; !com_rx_empty(); ++taken) sum += com_rx();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<int64_t>(taken));
  com_deinstall();
  com_reset_ports();
  ResetComDriver();
}

BENCHMARK(BM_RingSynchronous<false>)->Name("RingPerByte");
BENCHMARK(BM_RingSynchronous<true>)->Name("RingInRuns");
BENCHMARK(BM_ComRx<EndlessLine>)->Name("ComRx/EndlessDevice")->UseRealTime();
BENCHMARK(BM_ComRx<PipeFedLine>)->Name("ComRx/PipeDevice")->UseRealTime();

}  // namespace
}  // namespace harbelin

BENCHMARK_MAIN();
