// A transfer program on a real line (a socat pty): what it writes reaches the peer whole, what it
// leaves unread comes back for the terminal, and the keys and a terminating signal end it.
#include "transfer/line_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/console/keys.h"
#include "platform/fd_io.h"
#include "transfer/transfer_fixture.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

class LineRelayTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    UsePty();
    peer = open(pty->peer().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(peer, 0);
  }
  void TearDown() override {
    if (peer >= 0) close(peer);
    ClearTerminationRequest();
    TransferTest::TearDown();
  }
  // The peer sends bytes and they are in the receive ring.
  void Arrive(const std::string& bytes) {
    ASSERT_EQ(WriteAll(peer, bytes), 0);
    ASSERT_TRUE(WaitUntil([&] { return com_rx_peek().size() >= bytes.size(); }, 5000));
  }
  // What the ring holds now, taken.
  static std::string Ring() {
    std::string held;
    while (!com_rx_empty()) held.push_back(static_cast<char>(com_rx()));
    return held;
  }
  // What has reached the peer, once the line has been quiet for a moment.
  std::string FromLine() const {
    std::string got;
    char buffer[256];
    pollfd in{peer, POLLIN, 0};
    while (poll(&in, 1, 300) > 0) {
      const ssize_t n = read(peer, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  // A thread that takes what reaches the peer into *received until it holds size bytes or the
  // line stays quiet for 10 s, while the relay runs.
  std::thread ReadFromLine(size_t size, std::string& received) const {
    return std::thread([this, size, &received] {
      char buffer[4096];
      pollfd in{peer, POLLIN, 0};
      while (received.size() < size && poll(&in, 1, 10000) > 0) {
        const ssize_t n = read(peer, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  int peer = -1;
};

TEST_F(LineRelayTest, WhatTheProgramDoesNotReadComesBack) {
  Arrive("HELLO, and the rest it never reads");
  const RelayResult ran = RunOnTheLine("/c dd bs=1 count=5 of=got 2>/dev/null; sleep 0.2");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.end, ProgramEnd::kExited);
  EXPECT_EQ(ReadWholeFile("got"), "HELLO");
  EXPECT_EQ(ran.unread + Ring(), ", and the rest it never reads");
}

TEST_F(LineRelayTest, ABatchThatWritesAndEndsAtOnceGetsAllOfItOnTheLine) {
  const std::string payload = RandomBytes(64 * 1024, 7);
  WriteWholeFile("payload", payload);
  std::string received;
  std::thread reader = ReadFromLine(payload.size(), received);
  const RelayResult ran = RunOnTheLine("/c cat payload");
  reader.join();
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(received.size(), payload.size());
  EXPECT_TRUE(received == payload);
}

// Both ways at once, many rings' worth: the board's bytes go through the program and back to
// the board whole and in order, while the relay both reads the receive ring and fills the
// transmit ring.
TEST_F(LineRelayTest, WhatTheProgramEchoesReachesTheBoardWhole) {
  const std::string payload = RandomBytes(512 * 1024, 11);
  std::thread writer([&] { EXPECT_EQ(WriteAll(peer, payload), 0); });
  std::string received;
  std::thread reader = ReadFromLine(payload.size(), received);
  const RelayResult ran = RunOnTheLine("/c head -c " + std::to_string(payload.size()));
  writer.join();
  reader.join();
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(received.size(), payload.size());
  EXPECT_TRUE(received == payload) << "the bytes differ";
}

TEST_F(LineRelayTest, EscTwiceOrAltHEndsTheProgramOneEscDoesNot) {
  struct Case {
    const char* name;
    std::function<void()> keys;
    const char* command;
    int status;
    ProgramEnd end;
    bool cancelled;  // the board is told the transfer has gone
  };
  // Each program says on the line that it runs; the keys come after that.
  const Case cases[] = {
      {"Esc twice", [&] { console.Type("\x1b\x1b"); }, "/c touch started; echo; sleep 30",
       128 + SIGTERM, ProgramEnd::kEscape, true},
      {"Alt-H", [&] { console.Extended(scan::kAltH); }, "/c touch started; echo; sleep 30",
       128 + SIGTERM, ProgramEnd::kAltH, true},
      {"Esc, a key, Esc",
       [&] {
         console.Type(
             "\x1b"
             "a\x1b");
       },
       "/c touch started; echo; sleep 2", 0, ProgramEnd::kExited, false},
      // One that ignores SIGTERM is killed two seconds later.
      {"Esc twice, SIGTERM ignored", [&] { console.Type("\x1b\x1b"); },
       "/c trap '' TERM; touch started; echo; sleep 30", 128 + SIGKILL, ProgramEnd::kEscape, true},
      // A batch file that does not exec its program: the program ends with it.
      {"Esc twice, a program under the shell", [&] { console.Type("\x1b\x1b"); },
       "/c sh -c 'echo $$ > inner.pid; touch started; echo; exec sleep 30'; echo not reached",
       128 + SIGTERM, ProgramEnd::kEscape, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("started");
    bool typed = false;
    console.on_wait = [&] {
      if (!typed && std::filesystem::exists("started")) {
        typed = true;
        c.keys();
      }
    };
    const auto start = std::chrono::steady_clock::now();
    const RelayResult ran = RunOnTheLine(c.command);
    EXPECT_TRUE(typed);
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.end, c.end);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(FromLine(),
              c.cancelled ? "\n"s + std::string(8, '\x18') + std::string(8, '\b') : "\n"s);
  }
  const pid_t inner = std::atoi(ReadWholeFile("inner.pid").c_str());
  ASSERT_GT(inner, 0);
  EXPECT_TRUE(WaitUntil([&] { return kill(inner, 0) != 0 && errno == ESRCH; }, 5000));
}

TEST_F(LineRelayTest, ATerminatingSignalEndsTheProgram) {
  std::thread signal([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RequestTermination(SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  const RelayResult ran = RunOnTheLine("/c sleep 30");
  signal.join();
  EXPECT_EQ(ran.end, ProgramEnd::kTerminated);
  EXPECT_EQ(ran.status, 128 + SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace harbelin
