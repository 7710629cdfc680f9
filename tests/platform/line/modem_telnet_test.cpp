// The built-in modem against boards on the loopback: a listening socket that the test drives
// byte by byte (what the board receives is checked exactly, telnet options included), and,
// where it is installed, the system's own telnetd. The modem is driven through the LineDevice
// interface with a poll loop in the test, as the serial layer's service thread drives it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/modem.h"
#include "platform/unique_fd.h"
#include "support/loopback.h"
#include "support/modem_driver.h"

extern char** environ;

namespace harbelin {
namespace {

using namespace std::string_literals;

constexpr char IAC = '\xFF', DONT = '\xFE', DO = '\xFD', WONT = '\xFC', WILL = '\xFB', SB = '\xFA',
               SE = '\xF0';
constexpr char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// A board: a listening socket on 127.0.0.1 and the one connection it accepted.
class Board {
 public:
  Board() {
    uint16_t listening = 0;
    listener_ = ListenOnLoopback(&listening, true);
    if (!listener_) ADD_FAILURE() << "no loopback listener";
    port = listening;
  }

  void AddPollFds(std::vector<pollfd>& fds) {
    if (conn_ && !reading) return;
    fds.push_back({conn_ ? conn_.get() : listener_.get(), POLLIN, 0});
  }
  void Service() {
    if (conn_ && !reading) return;
    if (!conn_) {
      conn_.Reset(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (conn_) ++accepted;
      return;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(conn_.get(), buf, sizeof buf)) > 0) received.append(buf, n);
    if (n == 0) hung_up = true;
  }
  void Send(const std::string& bytes) {
    ASSERT_TRUE(conn_) << "no call to the board";
    ASSERT_EQ(write(conn_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // One byte as TCP urgent data, as a telnet server sends the IAC of its Synch.
  void SendUrgent(char byte) {
    ASSERT_TRUE(conn_) << "no call to the board";
    ASSERT_EQ(send(conn_.get(), &byte, 1, MSG_OOB), 1);
  }
  // What a telnet board says to a client it likes: binary both ways, go-ahead suppressed, it
  // echoes, and it wants the window size and the terminal type.
  void AgreeToEverything() {
    Send({IAC,  DO,  BINARY, IAC,  WILL, BINARY, IAC,   WILL, SGA, IAC,   DO, SGA, IAC, WILL,
          ECHO, IAC, DO,     NAWS, IAC,  DO,     TTYPE, IAC,  SB,  TTYPE, 1,  IAC, SE});
  }
  void HangUp() {
    conn_.Reset();
    hung_up = false;
  }
  bool connected() const { return static_cast<bool>(conn_); }

  int port = 0;
  int accepted = 0;
  bool reading = true;  // false: the call's bytes wait in the kernel
  std::string received;
  bool hung_up = false;

 private:
  UniqueFd listener_, conn_;
};

class ModemLineTest : public ::testing::Test {
 protected:
  ModemLineTest() {
    driver.peer_fds = [this](std::vector<pollfd>& fds) { board.AddPollFds(fds); };
    driver.peer_service = [this] { board.Service(); };
  }

  Modem& modem() { return driver.modem(); }
  void Type(const std::string& text) { ASSERT_TRUE(driver.Type(text)); }
  bool PumpUntil(const std::function<bool()>& done, int limit_ms = 5000) {
    return driver.PumpUntil(done, limit_ms);
  }
  void PumpFor(int ms) { driver.PumpFor(ms); }
  bool DteEndsWith(const std::string& end) { return driver.DteEndsWith(end); }

  void Dial(const std::string& number, const std::string& expect_end) {
    dte.clear();
    Type("ATDT " + number + "\r");
    EXPECT_TRUE(DteEndsWith(expect_end)) << "dialling " << number << " gave " << dte;
  }
  void Connect() {
    Type("ATE0\r");
    Dial("127.0.0.1:" + std::to_string(board.port), "\r\nCONNECT 2400\r\n");
    ASSERT_TRUE(PumpUntil([&] { return board.connected(); }));
  }

  void WriteHostsFile(const std::string& name, const std::string& text) {
    std::ofstream(driver.dir() + "/" + name) << text;
  }

  Board board;
  ModemDriver driver;
  std::string& dte = driver.dte;  // what the program received from the modem
};

TEST_F(ModemLineTest, TelnetCallNegotiatesAndCarriesEveryByte) {
  modem().SetLine(LineSettings{9600, 8, 'N', 1});
  Type("ATE0\r");
  EXPECT_TRUE(modem().KnowsNoCall());  // in command mode
  Dial("127.0.0.1:" + std::to_string(board.port), "\r\nCONNECT 9600\r\n");
  EXPECT_TRUE(modem().Carrier());
  EXPECT_FALSE(modem().KnowsNoCall());

  // The modem's opening offers, then its answers once the board agrees.
  ASSERT_TRUE(PumpUntil([&] { return board.received.size() >= 18; }));
  EXPECT_EQ(board.received, std::string({IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO, SGA, IAC,
                                         WILL, SGA, IAC, WILL, NAWS, IAC, WILL, TTYPE}));
  board.received.clear();
  board.AgreeToEverything();
  const std::string naws = {IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE};
  const std::string ttype = std::string{IAC, SB, TTYPE, 0} + "ANSI" + std::string{IAC, SE};
  ASSERT_TRUE(PumpUntil([&] {
    return Contains(board.received, naws) && Contains(board.received, ttype);
  })) << board.received;
  EXPECT_TRUE(Contains(board.received, {IAC, DO, ECHO}));  // the board may echo

  // 0xFF is data both ways: doubled on the wire, single for the program.
  dte.clear();
  board.Send("A"s + IAC + IAC + "B\r\n");
  EXPECT_TRUE(
      DteEndsWith("A\xFF"
                  "B\r\n"));
  board.received.clear();
  Type(
      "C\xFF"
      "D\r");
  ASSERT_TRUE(PumpUntil([&] { return board.received.size() >= 5; }));
  EXPECT_EQ(board.received, "C"s + IAC + IAC + "D\r");  // binary: no NUL after CR

  // The screen's rows reach the board at once; a 255 in the report is doubled.
  board.received.clear();
  SetCallRows(50);
  EXPECT_TRUE(PumpUntil([&] {
    return board.received == std::string{IAC, SB, NAWS, 0, 80, 0, 50, IAC, SE};
  })) << board.received;
  board.received.clear();
  SetCallRows(255);
  const std::string naws255 = {IAC, SB, NAWS, 0, 80, 0, IAC, IAC, IAC, SE};
  EXPECT_TRUE(PumpUntil([&] { return board.received == naws255; })) << board.received;
  SetCallRows(25);

  // The board's last words arrive before NO CARRIER.
  dte.clear();
  board.Send("bye\r\n");
  board.HangUp();
  EXPECT_TRUE(DteEndsWith("bye\r\n\r\nNO CARRIER\r\n")) << dte;
  EXPECT_FALSE(modem().Carrier());
  EXPECT_TRUE(modem().KnowsNoCall());
}

TEST_F(ModemLineTest, ABoardThatRefusesBinaryStillWorks) {
  Connect();
  board.Send({IAC, DONT, BINARY, IAC, WONT, BINARY, IAC, WILL, ECHO});
  PumpFor(100);
  board.received.clear();
  Type("x\ry");
  ASSERT_TRUE(PumpUntil([&] { return board.received.size() >= 4; }));
  EXPECT_EQ(board.received, "x\r"s + '\0' + "y");  // a bare CR is CR NUL in plain telnet
  dte.clear();
  board.Send("a\r"s + '\0' + "b" + IAC + IAC);
  EXPECT_TRUE(DteEndsWith("a\rb\xFF")) << dte;
}

// A server that flushes its output sends the Synch: IAC as urgent data, then DM (0xF2) in the
// stream. Neither is data, whatever the reads make of them; the data around them all is.
TEST_F(ModemLineTest, TheSynchOfATelnetServerIsNoData) {
  Connect();
  PumpFor(50);
  dte.clear();
  for (int i = 0; i < 3; ++i) {
    board.Send("before" + std::to_string(i));
    PumpFor(20);
    board.SendUrgent(IAC);
    PumpFor(20);
    board.Send("\xF2"s + "after" + std::to_string(i) + "\r\n");
  }
  EXPECT_TRUE(DteEndsWith("after2\r\n")) << dte;
  EXPECT_EQ(dte, "before0after0\r\nbefore1after1\r\nbefore2after2\r\n");
  // The board's own urgent byte on a raw call is data, where it was sent.
  board.HangUp();
  ASSERT_TRUE(DteEndsWith("\r\nNO CARRIER\r\n"));
  WriteHostsFile("HARBELIN.HOSTS", "555-0199 raw:127.0.0.1:" + std::to_string(board.port) + "\n");
  Dial("555-0199", "\r\nCONNECT 2400\r\n");
  ASSERT_TRUE(PumpUntil([&] { return board.connected(); }));
  dte.clear();
  board.Send("ab");
  PumpFor(20);
  board.SendUrgent('!');
  board.Send("cd");
  EXPECT_TRUE(DteEndsWith("ab!cd")) << dte;
}

// A board that stops reading until every buffer on the way is full, then reads again: the call
// stays up and every byte arrives, in order.
TEST_F(ModemLineTest, ABoardThatStopsReadingLosesNothing) {
  WriteHostsFile("HARBELIN.HOSTS", "555-0199 raw:127.0.0.1:" + std::to_string(board.port) + "\n");
  Type("ATE0\r");
  Dial("555-0199", "\r\nCONNECT 2400\r\n");
  ASSERT_TRUE(PumpUntil([&] { return board.connected(); }));
  board.reading = false;
  std::string text(64 * 1024 * 1024, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  size_t sent = 0;
  for (int refused = 0; sent < text.size() && refused < 20;) {
    const size_t n = modem().Send(reinterpret_cast<const uint8_t*>(text.data()) + sent,
                                  std::min<size_t>(4096, text.size() - sent));
    sent += n;
    refused = n == 0 ? refused + 1 : 0;
    driver.PumpOnce(n == 0 ? 5 : 0);
  }
  ASSERT_LT(sent, text.size()) << "the buffers never filled";
  EXPECT_TRUE(modem().Carrier());

  board.reading = true;
  Type(text.substr(sent, 1024 * 1024));
  const size_t total = sent + 1024 * 1024;
  ASSERT_TRUE(PumpUntil([&] { return board.received.size() >= total; }, 20000))
      << board.received.size() << " of " << total;
  EXPECT_TRUE(board.received == text.substr(0, total));
  EXPECT_TRUE(modem().Carrier());
  EXPECT_FALSE(Contains(dte, "NO CARRIER")) << dte;
}

TEST_F(ModemLineTest, EscapeHoldsTheCallAndH0HangsUp) {
  Type("ATE0S12=5\r");  // a guard time of 100 ms
  Connect();
  PumpFor(150);
  dte.clear();
  Type("+++");
  EXPECT_TRUE(DteEndsWith("\r\nOK\r\n"));
  EXPECT_TRUE(modem().Carrier());
  EXPECT_TRUE(board.connected());
  // While the call is held, what the board sends waits for ATO.
  board.Send("held");
  PumpFor(100);
  EXPECT_EQ(dte, "\r\nOK\r\n");
  Type("ATO\r");
  EXPECT_TRUE(DteEndsWith("\r\nCONNECT 2400\r\nheld")) << dte;

  PumpFor(150);
  Type("+++");
  EXPECT_TRUE(DteEndsWith("\r\nOK\r\n"));
  dte.clear();
  Type("ATH0\r");
  EXPECT_TRUE(DteEndsWith("\r\nOK\r\n"));
  EXPECT_FALSE(modem().Carrier());
  EXPECT_TRUE(PumpUntil([&] { return board.hung_up; }));
}

TEST_F(ModemLineTest, DroppingDtrHangsUp) {
  modem().SetModemLines(true, true);
  Connect();
  dte.clear();
  modem().SetModemLines(false, true);
  EXPECT_TRUE(DteEndsWith("\r\nNO CARRIER\r\n"));
  EXPECT_FALSE(modem().Carrier());
  EXPECT_TRUE(PumpUntil([&] { return board.hung_up; }));
}

TEST_F(ModemLineTest, RefusedIsBusyAndNamesAreLookedUp) {
  Type("ATE0\r");
  int closed_port;
  {
    Board gone;  // a port that nobody listens on any more
    closed_port = gone.port;
  }
  // Each failure is said a second after its dial at the earliest, as a telephone line takes
  // (the modem's clock counts whole milliseconds).
  const auto at_least_a_second = [&](const std::string& number, const std::string& result) {
    const auto dialed = std::chrono::steady_clock::now();
    Dial(number, result);
    EXPECT_GE(std::chrono::steady_clock::now() - dialed, std::chrono::milliseconds(999)) << number;
  };
  at_least_a_second("127.0.0.1:" + std::to_string(closed_port), "\r\nBUSY\r\n");
  at_least_a_second("127.0.0.1:99999", "\r\nNO CARRIER\r\n");  // no such port: nothing to call
  // localhost may give ::1 first, where nobody listens; the next address answers.
  Dial("localhost:" + std::to_string(board.port), "\r\nCONNECT 2400\r\n");
  EXPECT_TRUE(modem().Carrier());
}

TEST_F(ModemLineTest, NumbersFromTheHostsFileWithNumericResults) {
  const std::string port = std::to_string(board.port);
  WriteHostsFile("HARBELIN.HOSTS",
                 "# number host\n"
                 "555-0100 127.0.0.1:" +
                     port +
                     "\n"
                     "555-0199 raw:127.0.0.1:" +
                     port + "\n");
  Type("ATE0V0\r");
  Dial("555-0100", "10\r");
  ASSERT_TRUE(PumpUntil([&] { return board.connected() && !board.received.empty(); }));
  EXPECT_EQ(board.received[0], IAC);  // telnet
  dte.clear();
  board.HangUp();
  EXPECT_TRUE(DteEndsWith("3\r"));

  // A raw entry: plain TCP, no option talk, 0xFF as it is.
  board.received.clear();
  Dial("(555) 0199", "10\r");
  ASSERT_TRUE(PumpUntil([&] { return board.connected(); }));
  dte.clear();
  board.Send("\xFF\xFE");
  EXPECT_TRUE(DteEndsWith("\xFF\xFE"));
  Type("\xFF");
  ASSERT_TRUE(PumpUntil([&] { return !board.received.empty(); }));
  EXPECT_EQ(board.received, "\xFF");

  dte.clear();
  board.HangUp();
  EXPECT_TRUE(DteEndsWith("3\r"));
  Dial("555-0000", "3\r");  // in no file
}

TEST_F(ModemLineTest, AnUnansweredCallEndsAfterS7SecondsOrAtAnyCharacter) {
  // A listener whose queue is full lets new connections hang unanswered.
  UniqueFd full(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ASSERT_EQ(bind(full.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(full.get(), 0), 0);
  ASSERT_EQ(getsockname(full.get(), reinterpret_cast<sockaddr*>(&a), &length), 0);
  std::vector<UniqueFd> fillers;
  for (int i = 0; i < 3; ++i) {
    fillers.emplace_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    connect(fillers.back().get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  const std::string number = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  Type("ATE0S7=1\r");
  Dial(number, "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(modem().Carrier());

  // A character from the program abandons the dial long before S7 runs out.
  Type("ATS7=60\r");
  ASSERT_TRUE(DteEndsWith("\r\nOK\r\n"));
  dte.clear();
  Type("ATDT " + number + "\r");
  PumpFor(200);
  EXPECT_EQ(dte, "");
  Type("x");
  EXPECT_TRUE(PumpUntil([&] { return dte == "\r\nNO CARRIER\r\n"; }, 1000)) << dte;
  EXPECT_FALSE(modem().Carrier());
}

// The system's telnetd, run by socat as inetd would run it, with cat in place of login.
TEST_F(ModemLineTest, TalksToTheSystemTelnetd) {
  const char* telnetd = "/usr/sbin/telnetd";
  const char* socat = "/usr/bin/socat";
  if (access(telnetd, X_OK) != 0 || access(socat, X_OK) != 0) {
    GTEST_SKIP() << "telnetd or socat is not installed";
  }
  int free_port;
  {
    Board probe;
    free_port = probe.port;
  }
  const std::string listen =
      "TCP-LISTEN:" + std::to_string(free_port) + ",bind=127.0.0.1,reuseaddr";
  const std::string exec = "EXEC:"s + telnetd + " -h -E /bin/cat,nofork";
  const char* argv[] = {socat, listen.c_str(), exec.c_str(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, socat, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  Type("ATE0\r");
  // socat needs a moment to listen; until then the port refuses.
  for (int i = 0; i < 50; ++i) {
    dte.clear();
    Type("ATDT 127.0.0.1:" + std::to_string(free_port) + "\r");
    PumpUntil([&] { return Contains(dte, "CONNECT") || Contains(dte, "BUSY"); });
    if (Contains(dte, "CONNECT")) break;
    PumpFor(100);
  }
  const bool connected = Contains(dte, "CONNECT 2400");
  if (connected) {
    PumpFor(500);  // telnetd's options, answered, and the session starts
    Type("hello telnetd\r");
    EXPECT_TRUE(PumpUntil([&] { return Contains(dte, "hello telnetd"); })) << dte;
    // Ctrl-C flushes the pty's output, which telnetd follows with its Synch (IAC as urgent
    // data, then DM); cat ends, and so does the call. The DM is no data.
    Type("\x03");
    EXPECT_TRUE(DteEndsWith("NO CARRIER\r\n")) << dte;
    EXPECT_FALSE(Contains(dte, "\xF2")) << dte;
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  if (!connected) GTEST_SKIP() << "telnetd did not answer on the loopback: " << dte;
}

}  // namespace
}  // namespace harbelin
