// The serial port device on a pty pair made by socat, the two ends of a cable: the device on one
// end, the test on the other. A second descriptor on the device's end, opened before the device
// takes the port, shows the termios settings the device made.
#include "platform/line/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/line/line_device.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace harbelin {
namespace {

using namespace std::string_literals;

class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "socat is not installed";
    char pattern[] = "/tmp/harbelin-serial-XXXXXX";
    dir_ = mkdtemp(pattern);
    device_path = dir_ + "/device";
    const std::string a = "pty,raw,echo=0,link=" + device_path;
    const std::string b = "pty,raw,echo=0,link=" + dir_ + "/peer";
    const char* argv[] = {"/usr/bin/socat", a.c_str(), b.c_str(), nullptr};
    ASSERT_EQ(posix_spawn(&socat_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ),
              0);
    for (int i = 0; i < 500 && !(std::filesystem::exists(device_path) &&
                                 std::filesystem::exists(dir_ + "/peer"));
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    peer.Reset(open((dir_ + "/peer").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    observer.Reset(open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(peer && observer) << "socat made no ptys";
  }
  void TearDown() override {
    StopSocat();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  void StopSocat() {
    if (socat_ <= 0) return;
    kill(socat_, SIGTERM);
    waitpid(socat_, nullptr, 0);
    socat_ = 0;
  }

  termios Observed() {
    termios t{};
    EXPECT_EQ(tcgetattr(observer.get(), &t), 0);
    return t;
  }

  // Polls the device (once at least) until it has received `want` bytes or a second has passed.
  std::string ReceiveFrom(SerialDevice& device, size_t want) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    do {
      std::vector<pollfd> fds;
      device.AddPollFds(fds, false);
      poll(fds.data(), fds.size(), 20);
      device.Service(fds.data(), fds.size());
      uint8_t buf[256];
      while (size_t n = device.Receive(buf, sizeof buf))
        got.append(reinterpret_cast<char*>(buf), n);
    } while (got.size() < want && std::chrono::steady_clock::now() < end);
    return got;
  }
  std::string ReadPeer(size_t want) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
      pollfd p{peer.get(), POLLIN, 0};
      poll(&p, 1, 20);
      char buf[256];
      const ssize_t n = read(peer.get(), buf, sizeof buf);
      if (n > 0) got.append(buf, n);
    }
    return got;
  }

  std::string device_path;
  UniqueFd peer, observer;

 private:
  std::string dir_;
  pid_t socat_ = 0;
};

TEST_F(SerialDeviceTest, BytesFlowBothWaysWithCarrierPresent) {
  std::string why;
  std::unique_ptr<SerialDevice> device = SerialDevice::Open(device_path, &why);
  ASSERT_TRUE(device) << why;
  EXPECT_TRUE(device->Carrier());      // a pty cannot tell, so the cable counts as connected
  EXPECT_EQ(device->TimeoutMs(), -1);  // and nothing needs watching: the thread may sleep

  const std::string out = "ATZ\r\xFF\x00\x80"s;
  EXPECT_EQ(device->Send(reinterpret_cast<const uint8_t*>(out.data()), out.size()), out.size());
  EXPECT_EQ(ReadPeer(out.size()), out);

  const std::string in = "CONNECT 2400\r\n\x00\xFF"s;
  ASSERT_EQ(write(peer.get(), in.data(), in.size()), static_cast<ssize_t>(in.size()));
  EXPECT_EQ(ReceiveFrom(*device, in.size()), in);
}

TEST_F(SerialDeviceTest, SpeedAndFrameReachTermiosAndTheOldSettingsComeBack) {
  termios before = Observed();
  cfsetospeed(&before, B1200);
  cfsetispeed(&before, B1200);
  before.c_lflag |= ECHO | ICANON;
  ASSERT_EQ(tcsetattr(observer.get(), TCSANOW, &before), 0);
  before = Observed();

  std::string why;
  std::unique_ptr<SerialDevice> device = SerialDevice::Open(device_path, &why);
  ASSERT_TRUE(device) << why;
  termios t = Observed();
  EXPECT_EQ(cfgetospeed(&t), B2400);  // the device starts at 2400 8N1, raw
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);

  // A pty keeps the speed, the stop bits and the stick-parity flags; it forces CS8 and no
  // parity on itself, so the frame is checked in full on SetTermiosLine below.
  device->SetLine({9600, 7, 'M', 2});
  t = Observed();
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & (CSTOPB | CMSPAR | PARODD),
            static_cast<tcflag_t>(CSTOPB | CMSPAR | PARODD));
  device->SetLine({115200, 8, 'N', 1});
  t = Observed();
  EXPECT_EQ(cfgetospeed(&t), B115200);
  EXPECT_EQ(t.c_cflag & (CSTOPB | CMSPAR | PARODD), 0u);

  device.reset();
  const termios after = Observed();
  EXPECT_EQ(cfgetospeed(&after), B1200);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// What `stty -a` says of the terminal open as fd, word by word.
std::vector<std::string> SttyWords(int fd) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const char* argv[] = {"stty", "-a", nullptr};
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, "stty", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  close(out[0]);
  if (spawned == 0) waitpid(pid, nullptr, 0);
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// RTS/CTS flow control is on unless the port's setting ends in ",noflow", and the port gets
// its own setting back at the end. stty reads the port through a descriptor opened before the
// device locked it.
TEST_F(SerialDeviceTest, FlowControlIsOnUnlessTheSettingSaysNoflow) {
  const bool before = (Observed().c_cflag & CRTSCTS) != 0;
  struct Case {
    std::string suffix;
    const char* stty_word;
  };
  for (const Case& c :
       {Case{"", "crtscts"}, Case{",noflow", "-crtscts"}, Case{",NoFlow", "-crtscts"}}) {
    setenv("HARBELIN_COM4", (device_path + c.suffix).c_str(), 1);
    std::string why;
    std::unique_ptr<LineDevice> device = OpenLineDevice(4, &why);
    ASSERT_TRUE(device) << c.suffix << ": " << why;
    const std::vector<std::string> words = SttyWords(observer.get());
    EXPECT_NE(std::find(words.begin(), words.end(), c.stty_word), words.end()) << c.suffix;
    EXPECT_EQ((Observed().c_cflag & CRTSCTS) != 0, c.suffix.empty()) << c.suffix;
    device.reset();
    EXPECT_EQ((Observed().c_cflag & CRTSCTS) != 0, before) << c.suffix;
  }
  unsetenv("HARBELIN_COM4");
}

TEST_F(SerialDeviceTest, APortIsTakenOnlyOnce) {
  std::string why;
  std::unique_ptr<SerialDevice> device = SerialDevice::Open(device_path, &why);
  ASSERT_TRUE(device) << why;
  EXPECT_EQ(SerialDevice::Open(device_path, &why), nullptr);
  EXPECT_NE(why.find("in use by another program"), std::string::npos) << why;
  device.reset();
  EXPECT_NE(SerialDevice::Open(device_path, &why), nullptr) << why;  // given back on close
}

TEST_F(SerialDeviceTest, ACableWithNothingAtTheOtherEndLosesCarrier) {
  std::string why;
  std::unique_ptr<SerialDevice> device = SerialDevice::Open(device_path, &why);
  ASSERT_TRUE(device) << why;
  peer.Reset();
  StopSocat();
  for (int i = 0; i < 100 && device->Carrier(); ++i) ReceiveFrom(*device, 0);
  EXPECT_FALSE(device->Carrier());
  std::vector<pollfd> fds;
  device->AddPollFds(fds, true);
  EXPECT_TRUE(fds.empty());  // a hung-up port would report itself to every poll
  const uint8_t byte = 'x';
  EXPECT_EQ(device->Send(&byte, 1), 1u);  // taken, so no writer waits for ever
}

TEST(SerialDeviceOpen, SaysPlainlyWhyThereIsNoPort) {
  std::string why;
  EXPECT_EQ(SerialDevice::Open("/dev/harbelin-no-such-port", &why), nullptr);
  EXPECT_EQ(why, "no such device: /dev/harbelin-no-such-port");
  EXPECT_EQ(SerialDevice::Open("/dev/null", &why), nullptr);
  EXPECT_EQ(why, "/dev/null is not a serial device");
}

TEST(SerialDeviceOpen, TheFrameBecomesTermiosFlags) {
  struct Case {
    LineSettings line;
    speed_t speed;
    tcflag_t size, parity;
    bool two_stops;
  };
  const Case cases[] = {
      {{9600, 7, 'E', 2}, B9600, CS7, PARENB, true},
      {{38400, 7, 'O', 1}, B38400, CS7, PARENB | PARODD, false},
      {{115200, 8, 'N', 1}, B115200, CS8, 0, false},
      {{14400, 6, 'M', 1}, B19200, CS6, PARENB | CMSPAR | PARODD, false},
      {{300, 5, 'S', 2}, B300, CS5, PARENB | CMSPAR, true},
  };
  for (const Case& c : cases) {
    termios t{};
    t.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CSTOPB | CREAD | CLOCAL;  // all to be replaced
    SetTermiosLine(t, c.line);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.line.bps;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.line.bps;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.line.bps;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.line.bps;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stops) << c.line.bps;
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  }
}

TEST(SerialDeviceOpen, SpeedsGoToTheNearestTermiosRate) {
  struct Case {
    uint32_t bps, actual;
  };
  const Case cases[] = {{2400, 2400},     {14400, 19200},   {28800, 38400},
                        {7200, 9600},     {115200, 115200}, {0, 50},
                        {250000, 230400}, {57601, 57600},   {10'000'000, 4'000'000}};
  for (const Case& c : cases) {
    uint32_t actual = 0;
    NearestTermiosSpeed(c.bps, &actual);
    EXPECT_EQ(actual, c.actual) << c.bps;
  }
  EXPECT_EQ(NearestTermiosSpeed(9600), static_cast<speed_t>(B9600));
}

}  // namespace
}  // namespace harbelin
