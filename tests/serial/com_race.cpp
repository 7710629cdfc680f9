// The receive ring raced for minutes, for ThreadSanitizer: a UART with its own service thread is
// fed from a pipe in bursts and pauses, while the foreground takes the bytes without a lock in
// every way the program does (a byte at a time, waiting or not, and runs looked at before they
// are taken), stops now and then until flow control holds the line back, and
// sends a byte now and then (which takes interrupts off). Every byte must arrive in order, none
// twice, and no wait may hang. HARBELIN_RACE_SECONDS sets the time (180 by default).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/memory_console.h"
#include "platform/pc/io_ports.h"
#include "platform/wake.h"
#include "serial/com.h"
#include "serial/com_driver.h"
#include "serial/line_wait.h"
#include "serial/threaded_pipes.h"
#include "support/test_line.h"
#include "support/tmux_session.h"

namespace harbelin {
namespace {

// The board's stream: byte n of it, the same on both sides.
class Stream {
 public:
  uint8_t Next() {
    x_ = x_ * 1664525u + 1013904223u;
    return static_cast<uint8_t>(x_ >> 24);
  }

 private:
  uint32_t x_ = 12345;
};

int RaceSeconds() {
  const char* env = std::getenv("HARBELIN_RACE_SECONDS");
  return env != nullptr && std::atoi(env) > 0 ? std::atoi(env) : 180;
}

// Waits for a byte in the console's wait, as the terminal loop does. The wait may also end for
// bytes already taken, so the ring is looked at again.
void WaitForByte() {
  while (com_rx_empty()) WaitForLine(kDeadlineMs);
}

// Ends the test program when the foreground takes no byte for kDeadlineMs: a wait that hangs
// would otherwise hold it until ctest's time-out.
class Watchdog {
 public:
  void Progress() { progress_.fetch_add(1, std::memory_order_relaxed); }
  void Start() {
    thread_ = std::thread([this] {
      size_t seen = progress_.load();
      auto since = std::chrono::steady_clock::now();
      while (!done_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const size_t now = progress_.load();
        if (now != seen) {
          seen = now;
          since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >
                   std::chrono::milliseconds(kDeadlineMs)) {
          std::fprintf(stderr, "the foreground took no byte for %d ms: a wait hangs\n",
                       kDeadlineMs);
          std::_Exit(1);
        }
      }
    });
  }
  void Stop() {
    done_.store(true);
    thread_.join();
  }

 private:
  std::atomic<size_t> progress_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(ComRace, TheForegroundAndTheServiceThreadShareTheReceiveRing) {
  MemoryConsole console;
  console.line_wait_ms = kDeadlineMs;
  // The memory console's wait only looks; this one blocks as the real console's does.
  console.on_wait = [] {
    pollfd activity{LineActivityFd(), POLLIN, 0};
    poll(&activity, 1, kDeadlineMs);
  };
  SetConsole(&console);
  signal(SIGPIPE, SIG_IGN);  // the board learns of the end from its failing write
  ThreadedPipes pipes;
  ASSERT_TRUE(InstallOnThreadedPipes(pipes));

  std::atomic<bool> stop{false};
  std::thread board([&] {
    std::mt19937 random(1);
    Stream stream;
    std::vector<uint8_t> burst;
    while (!stop.load()) {
      burst.resize(std::uniform_int_distribution<size_t>(1, 3 * kRxBufferSize)(random));
      for (uint8_t& b : burst) b = stream.Next();
      for (size_t at = 0; at < burst.size();) {
        const ssize_t n = write(pipes.to_program, burst.data() + at, burst.size() - at);
        if (n <= 0) return;  // the foreground has closed the line
        at += static_cast<size_t>(n);
      }
      if (random() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 500));
    }
  });
  std::atomic<size_t> echoed{0};
  std::thread echo_reader([&] {
    char buf[256];
    for (;;) {
      const ssize_t n = read(pipes.from_program, buf, sizeof buf);
      if (n <= 0) return;
      echoed.fetch_add(static_cast<size_t>(n));
    }
  });

  std::mt19937 random(2);
  Stream expected;
  size_t taken = 0, sent = 0, stops = 0;
  bool in_order = true;
  Watchdog watchdog;
  watchdog.Start();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(RaceSeconds());
  while (in_order && std::chrono::steady_clock::now() < end) {
    // Bytes taken one way, then a pause long enough for the ring to fill now and then.
    const unsigned way = random() % 3;
    const size_t bytes = std::uniform_int_distribution<size_t>(1, 2 * kRxBufferSize)(random);
    for (size_t i = 0; i < bytes && in_order;) {
      if (way == 2) {  // runs, as the terminal takes plain text
        WaitForByte();
        const std::span<const uint8_t> held = com_rx_peek();
        const size_t n = std::min(held.size(), bytes - i);
        for (size_t k = 0; k < n && in_order; ++k) in_order = held[k] == expected.Next();
        com_rx_take(n);
        i += n;
      } else {
        if (way == 1) WaitForByte();
        in_order = (way == 0 ? com_rx_wait() : com_rx()) == expected.Next();
        ++i;
      }
      watchdog.Progress();
    }
    taken += bytes;
    if (random() % 8 == 0) {
      com_tx(static_cast<uint8_t>(taken));
      ++sent;
    }
    if (random() % 16 == 0) {
      ++stops;
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5));
    }
  }
  watchdog.Stop();
  EXPECT_TRUE(in_order) << "a byte after the first " << taken << " is not the board's";
  EXPECT_GT(taken, 50u * kRxBufferSize) << "the ring went round too few times to tell";
  EXPECT_GT(stops, 0u);

  stop.store(true);
  com_deinstall();  // sends what the transmit ring still holds
  ResetPortBus();   // closes the line's ends: the board's writes and the echo's reads end
  board.join();
  echo_reader.join();
  EXPECT_EQ(echoed.load(), sent);
  close(pipes.to_program);
  close(pipes.from_program);
  ResetComDriver();
  SetConsole(nullptr);
}

}  // namespace
}  // namespace harbelin
