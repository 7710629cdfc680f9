// Sustained receive throughput through the serial driver, from the line to com_rx one byte at a
// time as the terminal loop takes them, with the UART's service thread as the program runs it:
//   ModemTelnet: a loopback telnet board (binary mode) flooding through the built-in modem;
//   Pty: a socat pty pair, the driver on one end (HARBELIN_COM2), a writer on the other.
// The sender runs in a child process, so the CPU counters are the program's own: MB_per_s is
// decimal megabytes per wall-clock second, cpu_s_per_MiB the process's user + system seconds
// (all its threads, from getrusage) per mebibyte received.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "serial/com.h"
#include "serial/com_ports.h"

extern char** environ;

namespace harbelin {
namespace {

constexpr size_t kPerIteration = 8 << 20;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// What a board floods with: ANSI-art-like bytes, no 0xFF.
std::vector<char> Flood() {
  std::vector<char> bytes(64 * 1024);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x20 + (i * 37) % 0xD0);
  return bytes;
}

// In a child process: writes the flood to fd until the write fails, then exits.
pid_t FloodFrom(int fd, const std::string& prefix) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const std::vector<char> bytes = Flood();
  if (!prefix.empty() && write(fd, prefix.data(), prefix.size()) < 0) _exit(0);
  while (write(fd, bytes.data(), bytes.size()) > 0) {
  }
  _exit(0);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Reads a line-ending result from the modem, skipping empty lines.
std::string ReadResultLine() {
  std::string line;
  for (;;) {
    const uint8_t b = com_rx_wait();
    if (b == '\r' || b == '\n') {
      if (!line.empty()) return line;
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
}

void Receive(size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += com_rx_empty() ? com_rx_wait() : com_rx();
  benchmark::DoNotOptimize(sum);
}

void Measure(benchmark::State& state) {
  Receive(kPerIteration);  // past the start, into the steady flow
  const double cpu_before = CpuSeconds();
  const auto wall_before = std::chrono::steady_clock::now();
  for (auto _ : state) Receive(kPerIteration);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  const double bytes = static_cast<double>(state.iterations()) * kPerIteration;
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["MB_per_s"] = bytes / wall / 1e6;
  state.counters["cpu_s_per_MiB"] = (CpuSeconds() - cpu_before) / (bytes / (1 << 20));
}

void Finish() {
  com_deinstall();
  ResetComDriver();
  com_reset_ports();
}

void BM_ModemTelnet(benchmark::State& state) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listener, 1);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);

  unsetenv("HARBELIN_COM1");  // the built-in modem
  com_reset_ports();
  ResetComDriver();
  uint16_t result = 0;
  com_install(1, result);
  com_raise_dtr();
  com_set_speed(57600);
  com_tx_string("ATE0\r");
  while (ReadResultLine() != "OK") {
  }
  com_tx_string("ATDT 127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "\r");
  const int board = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  // The board agrees to binary mode both ways, then floods.
  const pid_t sender = FloodFrom(board, std::string("\xFF\xFD\x00\xFF\xFB\x00", 6));
  close(board);
  const std::string connect = ReadResultLine();
  if (connect.rfind("CONNECT", 0) != 0) {
    state.SkipWithError(("the modem said " + connect).c_str());
  } else {
    Measure(state);
  }
  Stop(sender);
  Finish();
}
BENCHMARK(BM_ModemTelnet)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Pty(benchmark::State& state) {
  char pattern[] = "/tmp/harbelin-bench-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string a = "pty,raw,echo=0,link=" + dir + "/com2";
  const std::string b = "pty,raw,echo=0,link=" + dir + "/peer";
  const char* argv[] = {"/usr/bin/socat", a.c_str(), b.c_str(), nullptr};
  pid_t socat = 0;
  if (posix_spawn(&socat, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    state.SkipWithError("socat did not start");
    return;
  }
  for (int i = 0; i < 500 && !std::filesystem::exists(dir + "/peer"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  char pts[PATH_MAX];
  const int peer = open((dir + "/peer").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (!realpath((dir + "/com2").c_str(), pts) || peer < 0) {
    state.SkipWithError("socat made no ptys");
  } else {
    setenv("HARBELIN_COM2", pts, 1);
    com_reset_ports();
    ResetComDriver();
    uint16_t result = 0;
    if (com_install(2, result) != 0) {
      state.SkipWithError(com_no_hardware_reason(2).c_str());
    } else {
      const pid_t sender = FloodFrom(peer, "");
      Measure(state);
      Stop(sender);
    }
    Finish();
    unsetenv("HARBELIN_COM2");
  }
  if (peer >= 0) close(peer);
  Stop(socat);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Pty)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace harbelin

BENCHMARK_MAIN();
