// The fixtures of the transfer tests: a temporary working directory, the defaults in force, a
// session whose log lines and failure boxes the test reads, and COM 2 on one of three lines: a
// synchronous test line with the in-memory console and its virtual clock, or, for real peers, a
// socat pty or the built-in modem, with a console that really waits.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/io_ports.h"
#include "platform/memory_console.h"
#include "platform/wake.h"
#include "serial/com.h"
#include "support/pty_pair.h"
#include "support/test_board.h"
#include "support/test_line.h"
#include "support/work_dir.h"
#include "transfer/transfer_session.h"
#include "ui/windows.h"

extern char** environ;

namespace harbelin {

using namespace std::string_literals;

// The in-memory console with a hook that runs whenever the program blocks. With real_time, the
// clock is the system's and Wait really blocks until the line wakes it or the time is up, as the
// real console does; otherwise the test's virtual clock jumps to the end of the wait.
class TransferConsole : public MemoryConsole {
 public:
  std::function<void()> on_wait;
  bool real_time = false;

  WaitResult Wait(int timeout_ms) override {
    ++waits;
    if (on_wait) on_wait();
    if (!real_time) return MemoryConsole::Wait(timeout_ms);
    if (PendingKeys() > 0) return WaitResult::kKey;
    pollfd pfd{LineActivityFd(), POLLIN, 0};
    return poll(&pfd, 1, timeout_ms) > 0 ? WaitResult::kLine : WaitResult::kTimeout;
  }
  int64_t MonotonicMs() override {
    if (!real_time) return MemoryConsole::MonotonicMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  int waits = 0;
};

// What the session hands out, recorded for the test.
struct SessionRecord {
  std::string file_name;
  std::string start_directory;
  std::vector<std::string> log;
  std::vector<std::string> failures;  // "what | why"
  std::vector<std::string> text_files_sent;
};
inline SessionRecord* g_record = nullptr;

inline TransferSession MakeSession(SessionRecord& record) {
  g_record = &record;
  return TransferSession{
      record.file_name, record.start_directory,
      [](std::string_view text) { g_record->log.emplace_back(text); },
      [](const std::string& name, bool add_cr) {
        g_record->text_files_sent.push_back(name + (add_cr ? " +CR" : ""));
        return true;
      },
      [](std::string_view what, std::string_view why) {
        g_record->failures.push_back(std::string(what) + " | " + std::string(why));
      }};
}

// Deterministic bytes of every value.
inline std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Starts a program with fd as its standard input and output and its standard error discarded.
inline pid_t SpawnOn(int fd, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 0);
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for a program to end; its exit status, or 128 + the signal that ended it.
inline int WaitFor(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline bool Installed(const char* program) {
  return access((std::string("/usr/bin/") + program).c_str(), X_OK) == 0;
}

class TransferTest : public testing::Test {
 protected:
  void SetUp() override {
    SetConsole(&console);
    InitScreen();
    Config() = DefaultConfig();
    record.start_directory = work_dir.path().string();
    Window(1, 1, 80, 24);
    SetTextAttr(0x07);
  }
  void TearDown() override {
    Pump();  // what is still in the transmit ring goes out at once
    com_deinstall();
    ResetComDriver();
    ResetPortBus();
    unsetenv("HARBELIN_COM2");
    SetConsole(nullptr);
  }

  // COM 2 on a synchronous test line; every wait moves its bytes.
  void UseTestLine() {
    auto device = std::make_unique<TestLine>();
    line = device.get();
    uart = std::make_unique<AttachedUart>(AttachUart(2, std::move(device)));
    Install();
    console.on_wait = [this] { Pump(); };
  }
  // COM 2 on the program's end of a pty pair; the test gets the other end.
  void UsePty() {
    pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->ok()) << "socat made no ptys";
    setenv("HARBELIN_COM2", pty->device().c_str(), 1);
    console.real_time = true;
    ResetPortBus();
    Install();
  }
  // COM 2 on the built-in modem.
  void UseModem() {
    unsetenv("HARBELIN_COM2");
    console.real_time = true;
    ResetPortBus();
    Install();
    com_raise_dtr();
  }
  // Calls the board through the modem and takes the CONNECT line from the ring.
  void Dial(const TestBoard& board) {
    com_flush_rx();
    com_tx_string("ATDT127.0.0.1:" + std::to_string(board.port()) + "\r");
    std::string said;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (said.find("CONNECT") == std::string::npos && std::chrono::steady_clock::now() < end) {
      if (com_rx_empty()) {
        pollfd pfd{LineActivityFd(), POLLIN, 0};
        poll(&pfd, 1, 50);
        ConsumeLineActivity();
      } else {
        said.push_back(static_cast<char>(com_rx()));
      }
    }
    ASSERT_NE(said.find("CONNECT"), std::string::npos) << said;
    // The rest of the result line.
    while (said.back() != '\n' && std::chrono::steady_clock::now() < end) {
      if (!com_rx_empty()) said.push_back(static_cast<char>(com_rx()));
    }
  }
  // Drops DTR until the board has seen the call end.
  void HangUpOn(const TestBoard& board) {
    com_lower_dtr();
    // A change of DTR alone does not wake the UART's service thread on an idle line; arming the
    // transmit interrupt (which disarms itself, the ring being empty) does.
    PortOut(kComPorts[1].base + 1, PortIn(kComPorts[1].base + 1) | 0x02);
    EXPECT_TRUE(board.WaitDisconnected());
    com_raise_dtr();
  }

  void Pump() {
    if (uart) uart->Pump();
  }
  std::string Sent() {
    Pump();
    return std::exchange(line->sent, {});
  }

  ScopedWorkDir work_dir;
  TransferConsole console;
  SessionRecord record;
  TransferSession session = MakeSession(record);
  TestLine* line = nullptr;
  std::unique_ptr<AttachedUart> uart;
  std::unique_ptr<PtyPair> pty;

 private:
  void Install() {
    ResetComDriver();
    uint16_t result = 99;
    ASSERT_EQ(com_install(2, result), 0) << NoHardwareReason(2);
  }
};

}  // namespace harbelin
