// The ip232 line against a loopback emulator: line changes in-band, 0xFF data both ways.
#include "platform/line/ip232_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ip232_emulator.h"

namespace harbelin {
namespace {

class Ip232DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    line = Ip232Device::Open(emulator.address(), &why);
    ASSERT_NE(line, nullptr) << why;
    // Our DTR is told at connect, which also shows the emulator took the connection.
    ASSERT_TRUE(emulator.WaitUntil([&] { return emulator.DtrChanges() == "1"; }));
  }
  // Services the device until done() or for ms, keeping what it received.
  void Pump(const std::function<bool()>& done, int ms = 1000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      std::vector<pollfd> fds;
      line->AddPollFds(fds, false);
      poll(fds.data(), fds.size(), 20);
      line->Service(fds.data(), fds.size());
      uint8_t buf[256];
      while (size_t n = line->Receive(buf, sizeof buf)) {
        got.append(reinterpret_cast<char*>(buf), n);
      }
    } while (!done() && std::chrono::steady_clock::now() < end);
  }
  void Send(std::string_view bytes) {
    ASSERT_EQ(line->Send(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              bytes.size());
  }

  Ip232Emulator emulator;
  std::unique_ptr<Ip232Device> line;
  std::string got;
};

TEST_F(Ip232DeviceTest, CarrierFollowsTheEmulatorAndDtrReachesIt) {
  // The carrier stays low until the emulator raises it.
  Pump([] { return false; }, 100);
  EXPECT_FALSE(line->Carrier());
  EXPECT_FALSE(line->KnowsNoCall());
  emulator.SetCarrier(true);
  Pump([&] { return line->Carrier(); });
  EXPECT_TRUE(line->Carrier());
  // Dropping DTR hangs the emulator up, which drops carrier.
  line->SetModemLines(false, true);
  ASSERT_TRUE(emulator.WaitUntil([&] { return emulator.DtrChanges() == "10"; }));
  Pump([&] { return !line->Carrier(); });
  EXPECT_FALSE(line->Carrier());
  line->SetModemLines(true, true);
  EXPECT_TRUE(emulator.WaitUntil([&] { return emulator.DtrChanges() == "101"; }));
  // The same state again is no change on the line.
  line->SetModemLines(true, false);
  emulator.SetCarrier(true);
  Pump([&] { return line->Carrier(); });
  EXPECT_TRUE(line->Carrier());
  EXPECT_EQ(emulator.DtrChanges(), "101");
  emulator.SetCarrier(false);
  Pump([&] { return !line->Carrier(); });
  EXPECT_FALSE(line->Carrier());
}

TEST_F(Ip232DeviceTest, DataBytesFFAreDoubledBothWays) {
  emulator.SetCarrier(true);
  const std::string data = std::string("a\xFF") + '\0' + "\x01\xFF\xFFz";
  Send(data);
  ASSERT_TRUE(emulator.WaitUntil([&] { return emulator.Received() == data; }))
      << emulator.Received();
  EXPECT_EQ(emulator.Raw(), std::string("\xFF\x01"
                                        "a\xFF\xFF") +
                                '\0' + "\x01\xFF\xFF\xFF\xFFz");
  // The echo comes back doubled and is received as the data sent.
  Pump([&] { return got.size() >= data.size(); });
  EXPECT_EQ(got, data);
  EXPECT_TRUE(line->Carrier());
}

TEST_F(Ip232DeviceTest, EscapesSplitAcrossReadsAndUnknownPairs) {
  struct Case {
    std::vector<std::string> pieces;  // sent one by one, each read apart
    std::string data;
    bool carrier;
  };
  const std::vector<Case> cases = {
      {{"x\xFF", "\xFFy"}, "x\xFFy", false},
      {{"x\xFF", "\x01y"}, "xy", true},
      {{"\xFF", "\x01\xFF", "\xFFq"}, "\xFFq", true},
      {{"a\xFF\x02"
        "b\xFF\x7F"},
       "ab",
       false},
  };
  for (const Case& c : cases) {
    got.clear();
    emulator.SetCarrier(false);
    for (const std::string& piece : c.pieces) {
      emulator.SendRaw(piece);
      // Each piece is taken before the next is sent, so that the escape straddles two reads.
      Pump([] { return false; }, 100);
    }
    EXPECT_EQ(got, c.data) << c.data;
    EXPECT_EQ(line->Carrier(), c.carrier) << c.data;
  }
}

TEST_F(Ip232DeviceTest, ALostConnectionIsCarrierLostAndNoCall) {
  emulator.SetCarrier(true);
  Pump([&] { return line->Carrier(); });
  ASSERT_TRUE(line->Carrier());
  emulator.HangUp();
  Pump([&] { return line->KnowsNoCall(); });
  EXPECT_FALSE(line->Carrier());
  EXPECT_TRUE(line->KnowsNoCall());
  // Raising DTR again connects anew, with carrier low and our DTR told again.
  line->SetModemLines(false, true);
  line->SetModemLines(true, true);
  Pump([&] { return !line->KnowsNoCall(); });
  EXPECT_FALSE(line->KnowsNoCall());
  EXPECT_FALSE(line->Carrier());
  EXPECT_TRUE(emulator.WaitUntil([&] { return emulator.DtrChanges() == "11"; }))
      << emulator.DtrChanges();
}

}  // namespace
}  // namespace harbelin
