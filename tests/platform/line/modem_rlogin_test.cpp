// RLogin calls of the built-in modem against a small RLogin server on the loopback that the
// test drives byte by byte: the opening is checked exactly, the server's NUL makes the call,
// its window size request (TCP urgent data) is answered, and the stream is plain data.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/line/modem.h"
#include "platform/unique_fd.h"
#include "support/loopback.h"
#include "support/modem_driver.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

// An RLogin server that takes one call; what it received is kept whole.
class RloginServer {
 public:
  RloginServer() {
    uint16_t listening = 0;
    listener_ = ListenOnLoopback(&listening, true);
    if (!listener_) ADD_FAILURE() << "no loopback listener";
    port = listening;
  }
  void AddPollFds(std::vector<pollfd>& fds) {
    fds.push_back({conn_ ? conn_.get() : listener_.get(), POLLIN, 0});
  }
  void Service() {
    if (!conn_) {
      conn_.Reset(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      return;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(conn_.get(), buf, sizeof buf)) > 0) received.append(buf, n);
  }
  void Send(const std::string& bytes, int flags = 0) {
    ASSERT_TRUE(conn_) << "no call to the server";
    ASSERT_EQ(send(conn_.get(), bytes.data(), bytes.size(), flags),
              static_cast<ssize_t>(bytes.size()));
  }
  void HangUp() { conn_.Reset(); }

  int port = 0;
  std::string received;

 private:
  UniqueFd listener_, conn_;
};

std::string Opening(const std::string& user, const std::string& speed) {
  return "\0"s + user + '\0' + user + '\0' + "ansi-bbs/" + speed + '\0';
}

std::string WindowSize(int rows) {
  return {
      '\xFF', '\xFF', 's', 's', static_cast<char>(rows >> 8), static_cast<char>(rows & 0xFF), 0, 80,
      0,      0,      0,   0};
}

class ModemRloginTest : public ::testing::Test {
 protected:
  ModemRloginTest() {
    driver.peer_fds = [this](std::vector<pollfd>& fds) { server.AddPollFds(fds); };
    driver.peer_service = [this] { server.Service(); };
    EXPECT_TRUE(driver.Type("ATE0\r"));
    EXPECT_TRUE(driver.DteEndsWith("OK\r\n"));
  }
  ~ModemRloginTest() override { SetCallRows(25); }

  // Dials and waits for the server to have the whole opening, which must be exactly expected.
  void DialAndCheckOpening(const std::string& number, const std::string& expected) {
    dte.clear();
    ASSERT_TRUE(driver.Type("ATDT " + number + "\r"));
    ASSERT_TRUE(driver.PumpUntil([&] { return server.received.size() >= expected.size(); }))
        << "the server got " << server.received;
    driver.PumpFor(50);
    EXPECT_EQ(server.received, expected);
    EXPECT_EQ(dte, "") << "no CONNECT before the server's NUL";
    EXPECT_FALSE(driver.modem().Carrier());
    server.received.clear();
  }
  std::string Local() {
    std::string addr = "127.0.0.1:" + std::to_string(server.port);
    return addr;
  }

  RloginServer server;
  ModemDriver driver;
  std::string& dte = driver.dte;
};

TEST_F(ModemRloginTest, CallOpensWithTheUserAndSpeedAndCarriesPlainData) {
  driver.modem().SetLine(LineSettings{9600, 8, 'N', 1});
  DialAndCheckOpening("rlogin:bob@" + Local(), Opening("bob", "9600"));
  server.Send("\0"s + "Welcome\xFF\r\n");
  EXPECT_TRUE(driver.DteEndsWith("\r\nCONNECT 9600\r\nWelcome\xFF\r\n")) << dte;
  EXPECT_TRUE(driver.modem().Carrier());

  // No telnet escaping either way.
  driver.Type("x\xFF\ry");
  ASSERT_TRUE(driver.PumpUntil([&] { return server.received.size() >= 4; }));
  EXPECT_EQ(server.received, "x\xFF\ry");

  // The window size request is urgent data: answered with the rows, never shown; the same byte
  // as ordinary data is data.
  server.received.clear();
  dte.clear();
  server.Send("a");
  server.Send("\x80", MSG_OOB);
  server.Send(
      "b\x80"
      "c");
  EXPECT_TRUE(
      driver.DteEndsWith("ab\x80"
                         "c"))
      << dte;
  EXPECT_EQ(dte,
            "ab\x80"
            "c");
  ASSERT_TRUE(driver.PumpUntil([&] { return server.received.size() >= 12; }));
  EXPECT_EQ(server.received, WindowSize(25));

  // Once asked, the server hears of new rows at once.
  server.received.clear();
  SetCallRows(49);
  ASSERT_TRUE(driver.PumpUntil([&] { return server.received.size() >= 12; }));
  EXPECT_EQ(server.received, WindowSize(49));

  // Flush and raw or cooked mode show nothing.
  // TCP keeps one urgent mark, so each goes after the last was read.
  for (const std::string control : {"\x02", "\x10", "\x20"}) {
    dte.clear();
    server.Send(control, MSG_OOB);
    server.Send(".");
    EXPECT_TRUE(driver.DteEndsWith("."));
    EXPECT_EQ(dte, ".");
  }

  dte.clear();
  server.Send("bye\r\n");
  server.HangUp();
  EXPECT_TRUE(driver.DteEndsWith("bye\r\n\r\nNO CARRIER\r\n")) << dte;
}

TEST_F(ModemRloginTest, NumberInHostsFileCallsWithTheLocalLoginName) {
  std::ofstream(driver.dir() + "/harbelin.hosts") << "555-1234 rlogin:" << Local() << "\n";
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  DialAndCheckOpening("555-1234", Opening(pw->pw_name, "2400"));
  server.Send("\0"s);
  EXPECT_TRUE(driver.DteEndsWith("\r\nCONNECT 2400\r\n")) << dte;
}

TEST_F(ModemRloginTest, ServerThatRefusesBeforeItsNulGivesNoCarrier) {
  const std::string refusals[] = {"", "\x01Permission denied.\n", "Go away\n"};
  for (const std::string& refusal : refusals) {
    DialAndCheckOpening("rlogin:bob@" + Local(), Opening("bob", "2400"));
    if (!refusal.empty()) server.Send(refusal);
    server.HangUp();
    EXPECT_TRUE(driver.DteEndsWith("\r\nNO CARRIER\r\n")) << dte;
    EXPECT_EQ(dte.find("CONNECT"), std::string::npos) << dte;
    EXPECT_FALSE(driver.modem().Carrier());
  }
}

}  // namespace
}  // namespace harbelin
