// XModem 1K receive of a 4 MiB file from lrzsz `sx -k` over a socat pty pair, by the program's
// XModemReceive through the serial driver (the device on HARBELIN_COM2 as a user names a serial
// port), and by lrzsz `rx` on the same kind of pty in the same run, for comparison.
// MB_per_s is decimal megabytes of file per wall-clock second; cpu_share is the receiver's own
// CPU time (user + system, all its threads) over the wall time: well under 1 means it waited
// for the line instead of spinning.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "config/config_record.h"
#include "serial/com.h"
#include "serial/com_ports.h"
#include "session/terminal_state.h"
#include "support/live_console.h"
#include "support/pty_pair.h"
#include "support/work_dir.h"
#include "transfer/xmodem.h"
#include "ui/windows.h"

extern char** environ;

namespace harbelin {
namespace {

constexpr size_t kFileSize = 4 << 20;

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double SelfCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The program's path and arguments with fd as its standard input and output.
pid_t Spawn(int fd, std::vector<std::string> args) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  dup2(fd, 0);
  dup2(fd, 1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 2);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Waits for a child; its CPU seconds.
double Reap(pid_t pid, int* status) {
  rusage u{};
  wait4(pid, status, 0, &u);
  return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

const std::string& FileToSend() {
  static const std::string path = [] {
    std::string name = (std::filesystem::temp_directory_path() / "harbelin-bench-xmodem.bin");
    std::mt19937 random(1);
    std::string bytes(kFileSize, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    WriteWholeFile(name, bytes);
    return name;
  }();
  return path;
}

int OpenPeer(const PtyPair& pty) {
  return open(pty.peer().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

void Report(benchmark::State& state, double wall, double cpu, size_t bytes) {
  state.counters["MB_per_s"] = static_cast<double>(bytes) / wall / 1e6;
  state.counters["cpu_share"] = cpu / wall;
}

void BM_XModem1KReceive(benchmark::State& state) {
  ScopedWorkDir dir;
  LiveConsole console;
  console.real_time = true;
  SetConsole(&console);
  InitScreen();
  Config() = DefaultConfig();
  TheTerminal.StartDirectory = dir.path().string();
  double wall = 0, cpu = 0;
  size_t received = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PtyPair pty;
    setenv("HARBELIN_COM2", pty.device().c_str(), 1);
    com_reset_ports();
    ResetComDriver();
    uint16_t result = 0;
    com_install(2, result);
    const int peer = OpenPeer(pty);
    console.Type("got\r");
    state.ResumeTiming();

    const double t0 = Now(), c0 = SelfCpu();
    const pid_t sx = Spawn(peer, {"sx", "-k", FileToSend()});
    const XModemResult got = XModemReceive(true, true, true);
    wall += Now() - t0;
    cpu += SelfCpu() - c0;
    received += got.bytes;

    state.PauseTiming();
    int status = 0;
    Reap(sx, &status);
    close(peer);
    if (!got.complete || status != 0) state.SkipWithError(("incomplete: " + got.reason).c_str());
    com_deinstall();
    ResetComDriver();
    com_reset_ports();
    std::filesystem::remove_all("downloads");
    state.ResumeTiming();
  }
  unsetenv("HARBELIN_COM2");
  SetConsole(nullptr);
  Report(state, wall, cpu, received);
}

void BM_LrzszRx(benchmark::State& state) {
  ScopedWorkDir dir;
  double wall = 0, cpu = 0;
  size_t received = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PtyPair pty;
    const int device = open(pty.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const int peer = OpenPeer(pty);
    state.ResumeTiming();

    const double t0 = Now();
    const pid_t rx = Spawn(device, {"rx", "-c", "got"});
    const pid_t sx = Spawn(peer, {"sx", "-k", FileToSend()});
    int rx_status = 0, sx_status = 0;
    cpu += Reap(rx, &rx_status);
    wall += Now() - t0;
    Reap(sx, &sx_status);

    state.PauseTiming();
    close(device);
    close(peer);
    received += std::filesystem::file_size("got");
    if (rx_status != 0 || sx_status != 0) state.SkipWithError("rx or sx failed");
    std::filesystem::remove("got");
    state.ResumeTiming();
  }
  Report(state, wall, cpu, received);
}

BENCHMARK(BM_XModem1KReceive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LrzszRx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace harbelin

BENCHMARK_MAIN();
