// The fixtures of the transfer tests: a temporary working directory as the start directory, the
// defaults in force, the log lines and failure boxes read back, and COM 2 on one of four lines: a
// synchronous test line with the in-memory console and its virtual clock, or, for real peers, a
// socat pty, a raw TCP line or the built-in modem, with a console that really waits.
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
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "platform/wake.h"
#include "serial/com.h"
#include "serial/com_ports.h"
#include "session/terminal_state.h"
#include "support/live_console.h"
#include "support/pty_pair.h"
#include "support/test_board.h"
#include "support/test_line.h"
#include "support/work_dir.h"
#include "ui/windows.h"

extern char** environ;

namespace harbelin {

using namespace std::string_literals;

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
    ResetTerminalState();
    TheTerminal.StartDirectory = work_dir.path().string();
    Window(1, 1, 80, 24);
    SetTextAttr(0x07);
  }
  void TearDown() override {
    Pump();  // what is still in the transmit ring goes out at once
    com_deinstall();
    ResetComDriver();
    com_reset_ports();
    unsetenv("HARBELIN_COM2");
    SetConsole(nullptr);
  }

  // COM 2 on a synchronous test line; every wait moves its bytes.
  void UseTestLine() {
    auto device = std::make_unique<TestLine>();
    line = device.get();
    uart = std::make_unique<ComTestUart>(com_attach_uart(2, std::move(device)));
    Install();
    console.on_wait = [this] { Pump(); };
  }
  // COM 2 on the program's end of a new pty pair; the test gets the other end.
  void UsePty() {
    com_deinstall();
    pty = std::make_unique<PtyPair>();
    ASSERT_TRUE(pty->ok()) << "socat made no ptys";
    setenv("HARBELIN_COM2", pty->device().c_str(), 1);
    console.real_time = true;
    com_reset_ports();
    Install();
  }
  // COM 2 on a raw TCP line to the board.
  void UseTcp(const TestBoard& board) {
    setenv("HARBELIN_COM2", ("tcp:127.0.0.1:" + std::to_string(board.port())).c_str(), 1);
    console.real_time = true;
    com_reset_ports();
    Install();
    ASSERT_TRUE(board.WaitConnections(1));
  }
  // COM 2 on the built-in modem.
  void UseModem() {
    unsetenv("HARBELIN_COM2");
    console.real_time = true;
    com_reset_ports();
    Install();
    com_raise_dtr();
  }
  // Calls the board through the modem and takes the CONNECT line from the ring.
  void Dial(const TestBoard& board) { Dial("127.0.0.1:" + std::to_string(board.port())); }
  void Dial(const std::string& number) {
    com_flush_rx();
    com_tx_string("ATDT" + number + "\r");
    const std::string said = ReadUntil("CONNECT");
    ASSERT_NE(said.find("CONNECT"), std::string::npos) << said;
    ReadUntil("\n");  // the rest of the result line
  }
  // Takes bytes from the ring until they end in text or seconds have passed; returns them.
  std::string ReadUntil(std::string_view text, int seconds = 10) {
    std::string said;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!said.ends_with(text) && std::chrono::steady_clock::now() < end) {
      if (com_rx_empty()) {
        pollfd pfd{LineActivityFd(), POLLIN, 0};
        poll(&pfd, 1, 50);
        ConsumeLineActivity();
      } else {
        said.push_back(static_cast<char>(com_rx()));
      }
    }
    return said;
  }
  // Drops DTR until the board has seen the call end.
  void HangUpOn(const TestBoard& board) {
    HangUp([&] { return board.WaitDisconnected(); });
  }
  // Drops DTR until ended() says the call is over.
  void HangUp(const std::function<bool()>& ended) {
    com_lower_dtr();
    // A change of DTR alone does not wake the UART's service thread on an idle line.
    com_wake_line();
    EXPECT_TRUE(ended());
    com_raise_dtr();
  }

  void Pump() {
    if (uart) uart->Pump();
  }
  std::string Sent() {
    Pump();
    return std::exchange(line->sent, {});
  }

  // The failure boxes shown so far, each as "what | why".
  std::vector<std::string> Failures() const {
    std::vector<std::string> boxes;
    for (const Screen& screen : console.at_keys) {
      auto row = [&](int y) {
        std::string text;
        for (int x = 11; x <= 69; ++x) text.push_back(static_cast<char>(screen.Get(x, y).ch));
        const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
      };
      if (row(14) == "Press any key") boxes.push_back(row(11) + " | " + row(12));
    }
    return boxes;
  }
  // The texts of the call log's lines, without their date and time.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    const std::string log = ReadWholeFile("harbelin.log");
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find("\r\n", at);
      if (end == std::string::npos) end = log.size();
      const std::string entry = log.substr(at, end - at);
      const size_t text = entry.find(":  ");
      lines.push_back(text == std::string::npos ? entry : entry.substr(text + 3));
      at = end + 2;
    }
    return lines;
  }

  ScopedWorkDir work_dir;
  LiveConsole console;
  TestLine* line = nullptr;
  std::unique_ptr<ComTestUart> uart;
  std::unique_ptr<PtyPair> pty;

 private:
  void Install() {
    ResetComDriver();
    uint16_t result = 99;
    ASSERT_EQ(com_install(2, result), 0) << com_no_hardware_reason(2);
  }
};

}  // namespace harbelin
