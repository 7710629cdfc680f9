// The serial driver over a real tty: COM2 is one end of a socat pty pair, named by HARBELIN_COM2
// as a user would name /dev/ttyUSB0, with the UART's service thread as the program runs it. The
// test is the far end of the cable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/pc/io_ports.h"
#include "serial/com.h"
#include "serial/com_driver.h"

extern char** environ;

namespace harbelin {
namespace {

class ComPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed";
    char pattern[] = "/tmp/harbelin-com-XXXXXX";
    dir_ = mkdtemp(pattern);
    const std::string a = "pty,raw,echo=0,link=" + dir_ + "/com2";
    const std::string b = "pty,raw,echo=0,link=" + dir_ + "/peer";
    const char* argv[] = {"/usr/bin/socat", a.c_str(), b.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&socat_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    for (int i = 0; i < 500 && !(std::filesystem::exists(dir_ + "/com2") &&
                                 std::filesystem::exists(dir_ + "/peer"));
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    char pts[PATH_MAX];
    ASSERT_NE(realpath((dir_ + "/com2").c_str(), pts), nullptr) << "socat made no ptys";
    peer_ = open((dir_ + "/peer").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(peer_, 0);
    setenv("HARBELIN_COM2", pts, 1);
    ResetPortBus();
    ResetComDriver();
    uint16_t result = 99;
    ASSERT_EQ(com_install(2, result), 0) << NoHardwareReason(2);
  }
  void TearDown() override {
    com_deinstall();
    ResetComDriver();
    ResetPortBus();
    unsetenv("HARBELIN_COM2");
    if (peer_ >= 0) close(peer_);
    if (socat_ > 0) {
      kill(socat_, SIGTERM);
      waitpid(socat_, nullptr, 0);
    }
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Takes n bytes through com_rx, giving up after five seconds.
  std::string Receive(size_t n) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
      if (com_rx_empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        got.push_back(static_cast<char>(com_rx()));
      }
    }
    return got;
  }
  std::string ReadPeer(size_t n) {
    std::string got;
    char buf[256];
    while (got.size() < n) {
      const ssize_t r = read(peer_, buf, sizeof buf);
      if (r <= 0) break;
      got.append(buf, static_cast<size_t>(r));
    }
    return got;
  }

  int peer_ = -1;

 private:
  std::string dir_;
  pid_t socat_ = 0;
};

TEST_F(ComPtyTest, BytesBothWaysThroughTheDriver) {
  com_raise_dtr();
  com_set_speed(9600);
  com_set_parity(0, 1);
  EXPECT_TRUE(com_carrier());  // a pty cannot report carrier, so the cable counts as connected

  com_tx_string("ATDT555-1234\r");
  com_tx(0xFF);
  com_tx(0x00);
  EXPECT_EQ(ReadPeer(15), std::string("ATDT555-1234\r\xFF\x00", 15));

  const std::string answer = std::string("CONNECT 9600\r\n\x00\xFF", 16);
  ASSERT_EQ(write(peer_, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  EXPECT_EQ(Receive(answer.size()), answer);
}

TEST_F(ComPtyTest, AFullRingLosesNothing) {
  // More than the receive ring holds, sent while the program reads nothing: the rest waits in
  // the tty until the program makes room.
  std::string flood(3 * kRxBufferSize + 123, '\0');
  for (size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i * 7 + i / 251);
  std::thread writer([&] {
    size_t done = 0;
    while (done < flood.size()) {
      const ssize_t w = write(peer_, flood.data() + done, flood.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
  });
  for (int i = 0; i < 500 && ComDriverState().rx_count.load() < kRxBufferSize; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // nothing more may come in
  EXPECT_EQ(ComDriverState().rx_count.load(), kRxBufferSize);
  EXPECT_EQ(Receive(flood.size()), flood);
  writer.join();
}

// While the terminal says it reads, the bytes may wait in the UART for it; once it says it no
// longer does (a key command's box opens), they go on into the ring all the same, as they would
// had it never said so, and none is lost or stays behind.
TEST_F(ComPtyTest, BytesLeftForAReadingTerminalReachTheRingWhenItStopsReading) {
  com_reading(true);
  const std::string first = "first words ";
  ASSERT_EQ(write(peer_, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the line's thread has them
  com_reading(false);
  for (int i = 0; i < 500 && ComDriverState().rx_count.load() < first.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(ComDriverState().rx_count.load(), first.size());

  com_reading(true);
  const std::string rest = "and the rest";
  ASSERT_EQ(write(peer_, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  EXPECT_EQ(Receive(first.size() + rest.size()), first + rest);
  com_reading(false);
}

}  // namespace
}  // namespace harbelin
