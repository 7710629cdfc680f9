// What HARBELIN_COMn puts behind a COM port, and the raw TCP line against a loopback peer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/line/ip232_device.h"
#include "platform/line/line_device.h"
#include "platform/line/modem.h"
#include "platform/line/tcp_device.h"
#include "platform/unique_fd.h"
#include "support/loopback.h"

namespace harbelin {
namespace {

// A loopback listener; Accept() waits for the next connection.
class Peer {
 public:
  // The listener exists as soon as a Peer does, so a device can connect before Accept() is called:
  // the kernel completes the connection and keeps it queued. The address is in the HOST:PORT form
  // that the tcp: and ip232: settings take.
  Peer() {
    uint16_t port = 0;
    listener_ = ListenOnLoopback(&port);
    address = "127.0.0.1:" + std::to_string(port);
  }
  UniqueFd Accept() { return UniqueFd(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)); }
  std::string address;

 private:
  UniqueFd listener_;
};

// Polls and services the device until it has received want bytes or a second has passed.
std::string Pump(LineDevice& line, size_t want) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  // The body runs at least once, so a call with want 0 does a single round of polling, servicing
  // and receiving. The carrier loops below count on that.
  do {
    std::vector<pollfd> fds;
    line.AddPollFds(fds, false);
    int timeout = line.TimeoutMs();
    // A negative or long device timeout is cut to 20 ms, so that the deadline is looked at often;
    // a shorter one, 0 included, is kept.
    poll(fds.data(), fds.size(), timeout < 0 || timeout > 20 ? 20 : timeout);
    line.Service(fds.data(), fds.size());
    uint8_t buf[256];
    while (size_t n = line.Receive(buf, sizeof buf)) got.append(reinterpret_cast<char*>(buf), n);
  } while (got.size() < want && std::chrono::steady_clock::now() < end);
  return got;
}

class OpenLineDeviceTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so the setting must not stay behind for later
  // tests.
  ~OpenLineDeviceTest() override { unsetenv("HARBELIN_COM3"); }
  std::unique_ptr<LineDevice> Open(const char* setting) {
    if (setting) {
      setenv("HARBELIN_COM3", setting, 1);
    } else {
      unsetenv("HARBELIN_COM3");
    }
    // With text already in place, a test that then finds why empty knows that OpenLineDevice
    // cleared it.
    why = "stale";
    return OpenLineDevice(3, &why);
  }
  std::string why;
};

TEST_F(OpenLineDeviceTest, TheSettingChoosesTheDevice) {
  EXPECT_NE(dynamic_cast<Modem*>(Open(nullptr).get()), nullptr);
  EXPECT_NE(dynamic_cast<Modem*>(Open("modem").get()), nullptr);
  // A null device has two meanings: with an empty why the port was deliberately left without a
  // device, with a text the opening failed.
  EXPECT_EQ(Open("none"), nullptr);
  EXPECT_EQ(why, "");
  EXPECT_EQ(Open("/dev/harbelin-no-such-port"), nullptr);
  EXPECT_EQ(why, "HARBELIN_COM3: no such device: /dev/harbelin-no-such-port");
  EXPECT_EQ(Open("tcp:nowhere"), nullptr);
  EXPECT_EQ(why, "HARBELIN_COM3: \"nowhere\" is not HOST:PORT");
  // Neither connection is ever accepted here; waiting in the listen queue is enough for both
  // devices to open.
  Peer peer;
  EXPECT_NE(dynamic_cast<TcpDevice*>(Open(("tcp:" + peer.address).c_str()).get()), nullptr);
  EXPECT_NE(dynamic_cast<Ip232Device*>(Open(("ip232:" + peer.address).c_str()).get()), nullptr);
  EXPECT_EQ(Open("ip232:nowhere"), nullptr);
  EXPECT_EQ(why, "HARBELIN_COM3: \"nowhere\" is not HOST:PORT");
  EXPECT_EQ(OpenLineDevice(5, &why), nullptr);
  EXPECT_EQ(why, "there is no COM5");
}

TEST(TcpDevice, ARefusedConnectionIsNoHardware) {
  std::string address;
  {
    // The listener closes at the end of this block, which leaves a port number where nothing
    // listens and a connection is refused.
    Peer gone;
    address = gone.address;
  }
  std::string why;
  EXPECT_EQ(TcpDevice::Open(address, &why), nullptr);
  EXPECT_EQ(why, "cannot connect to " + address + ": Connection refused");
}

TEST(TcpDevice, CarrierIsTheConnectionAndDtrCallsAgain) {
  Peer peer;
  std::string why;
  std::unique_ptr<TcpDevice> line = TcpDevice::Open(peer.address, &why);
  ASSERT_TRUE(line) << why;
  UniqueFd far = peer.Accept();
  EXPECT_TRUE(line->Carrier());

  // The 0xFF must arrive as a single byte: this line sends data as it is, without the doubling
  // that ip232 needs.
  const std::string out = "ATZ\r\xFF";
  EXPECT_EQ(line->Send(reinterpret_cast<const uint8_t*>(out.data()), out.size()), out.size());
  char buf[16];
  EXPECT_EQ(read(far.get(), buf, sizeof buf), static_cast<ssize_t>(out.size()));
  EXPECT_EQ(std::string(buf, out.size()), out);
  ASSERT_EQ(write(far.get(), "\xFF\x00ok", 4), 4);
  EXPECT_EQ(Pump(*line, 4), std::string("\xFF\x00ok", 4));

  far.Reset();
  // The device notices the closed connection only while it is serviced. Fifty rounds of at most 20
  // ms give it about a second.
  for (int i = 0; i < 50 && line->Carrier(); ++i) Pump(*line, 0);
  EXPECT_FALSE(line->Carrier());
  const uint8_t byte = 'x';
  EXPECT_EQ(line->Send(&byte, 1), 1u);  // a dead line takes bytes, so no writer waits for ever

  line->SetModemLines(false, true);  // the program's hang-up: DTR down, then up
  line->SetModemLines(true, true);
  // Accept() blocks until the device has called again, so the loop after it only waits for the
  // device to notice that it is connected.
  far = peer.Accept();
  for (int i = 0; i < 50 && !line->Carrier(); ++i) Pump(*line, 0);
  EXPECT_TRUE(line->Carrier());
}

}  // namespace
}  // namespace harbelin
