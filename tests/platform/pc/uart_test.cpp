#include "platform/pc/uart.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/pc/io_ports.h"
#include "platform/pc/pic.h"
#include "support/test_line.h"

namespace harbelin {
namespace {

constexpr uint16_t kBase = 0x3F8;  // COM1, IRQ 4, vector 0x0C

class UartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPortBus();
    auto line = std::make_unique<TestLine>();
    peer = line.get();
    uart = AttachUart(1, std::move(line));
  }
  void TearDown() override { ResetPortBus(); }

  static uint8_t In(unsigned reg) { return PortIn(static_cast<uint16_t>(kBase + reg)); }
  static void Out(unsigned reg, uint8_t value) {
    PortOut(static_cast<uint16_t>(kBase + reg), value);
  }

  TestLine* peer = nullptr;
  AttachedUart uart{1};
};

TEST_F(UartTest, PortsWithoutADeviceReadFF) {
  EXPECT_EQ(PortIn(0x300), 0xFF);
  AttachNoHardware(2, "permission denied");
  PortOut(0x2F9, 0x00);
  EXPECT_EQ(PortIn(0x2F9), 0xFF);
  EXPECT_EQ(NoHardwareReason(2), "permission denied");
  EXPECT_EQ(NoHardwareReason(1), "");
}

TEST_F(UartTest, CausesComeInPriorityOrderAndEachReadClearsItsOwn) {
  peer->incoming = "AB";
  peer->carrier = true;
  uart.Pump();                  // OUT2 is off: nothing is taken, all causes stay pending
  uart.InjectLineStatus(0x08);  // framing error
  Out(Uart::kIer, 0x0F);        // enabling THR empty with THR empty raises it at once

  EXPECT_EQ(In(Uart::kIir), 0x06);
  EXPECT_EQ(In(Uart::kLsr), 0x08 | 0x01 | 0x20 | 0x40);
  EXPECT_EQ(In(Uart::kLsr) & 0x1E, 0);  // error bits are gone after one read
  EXPECT_EQ(In(Uart::kIir), 0x04);
  EXPECT_EQ(In(Uart::kRbr), 'A');
  EXPECT_EQ(In(Uart::kIir), 0x04);
  EXPECT_EQ(In(Uart::kRbr), 'B');
  EXPECT_EQ(In(Uart::kLsr) & 0x01, 0);
  EXPECT_EQ(In(Uart::kIir), 0x02);
  EXPECT_EQ(In(Uart::kIir), 0x00);  // the IIR read itself cleared THR empty
  EXPECT_EQ(In(Uart::kMsr), 0x80 | 0x30 | 0x08);
  EXPECT_EQ(In(Uart::kMsr), 0x80 | 0x30);
  EXPECT_EQ(In(Uart::kIir), 0x01);
  EXPECT_EQ(In(Uart::kRbr), 'B');  // without new data RBR gives the last byte again
}

// What comes up while a run of received bytes is being read counts at the next IIR read, by the
// chip's priorities: line status before the rest of the bytes; after a receive clear, nothing.
TEST_F(UartTest, LineStatusOrAClearAmidReceivedBytesCountsAtTheNextIirRead) {
  peer->incoming = "ABCD";
  uart.Pump();  // OUT2 is off: the bytes wait in the chip
  Out(Uart::kIer, 0x05);
  EXPECT_EQ(In(Uart::kIir), 0x04);
  EXPECT_EQ(In(Uart::kRbr), 'A');
  uart.InjectLineStatus(0x02);  // an overrun
  EXPECT_EQ(In(Uart::kIir), 0x06);
  EXPECT_EQ(In(Uart::kLsr) & 0x1E, 0x02);
  EXPECT_EQ(In(Uart::kIir), 0x04);
  EXPECT_EQ(In(Uart::kRbr), 'B');
  Out(Uart::kFcr, Uart::kFcrClearReceive);
  EXPECT_EQ(In(Uart::kIir), 0x01);
  EXPECT_EQ(In(Uart::kLsr) & 0x01, 0);
}

TEST_F(UartTest, DivisorLatchAndLineControlBecomeTheDevicesSettings) {
  Out(Uart::kIer, 0x05);
  Out(Uart::kLcr, 0x80);
  Out(Uart::kDll, 0x80);
  Out(Uart::kDlm, 0x01);
  EXPECT_EQ(In(Uart::kDll), 0x80);
  EXPECT_EQ(In(Uart::kDlm), 0x01);
  Out(Uart::kLcr, 0x03);
  EXPECT_EQ(In(Uart::kIer), 0x05);  // the latch is closed again
  uart.Pump();
  EXPECT_EQ(peer->line.bps, 300u);  // 115200 / 0x180
  EXPECT_EQ(peer->line_changes, 1);

  struct Case {
    uint8_t lcr;
    int data_bits;
    char parity;
    int stop_bits;
  };
  for (const Case& c : {Case{0x1A, 7, 'E', 1}, Case{0x0A, 7, 'O', 1}, Case{0x3A, 7, 'S', 1},
                        Case{0x2A, 7, 'M', 1}, Case{0x1F, 8, 'E', 2}, Case{0x00, 5, 'N', 1}}) {
    Out(Uart::kLcr, c.lcr);
    uart.Pump();
    EXPECT_EQ(peer->line.data_bits, c.data_bits) << int{c.lcr};
    EXPECT_EQ(peer->line.parity, c.parity) << int{c.lcr};
    EXPECT_EQ(peer->line.stop_bits, c.stop_bits) << int{c.lcr};
  }
  const int changes = peer->line_changes;
  Out(Uart::kLcr, 0x00);  // the same settings again are not passed on
  uart.Pump();
  EXPECT_EQ(peer->line_changes, changes);

  Out(Uart::kMcr, 0x0B);
  uart.Pump();
  EXPECT_TRUE(peer->dtr);
  EXPECT_TRUE(peer->rts);
  Out(Uart::kMcr, 0x0A);
  uart.Pump();
  EXPECT_FALSE(peer->dtr);
  EXPECT_TRUE(peer->rts);
}

TEST_F(UartTest, FewerDataBitsClearTheTopBitsBothWays) {
  Out(Uart::kLcr, 0x1A);  // 7 data bits
  uart.Inject("\xC1");
  EXPECT_EQ(In(Uart::kRbr), 0x41);
  Out(Uart::kThr, 0xE2);
  Out(Uart::kLcr, 0x03);
  uart.Inject("\xC1");
  EXPECT_EQ(In(Uart::kRbr), 0xC1);
  Out(Uart::kThr, 0xE2);
  uart.Pump();
  EXPECT_EQ(peer->sent, "\x62\xE2");
}

TEST_F(UartTest, ThrEmptiesWhenTheLineTakesTheBytes) {
  EXPECT_EQ(In(Uart::kLsr), 0x60);
  peer->send_room = 0;
  for (size_t i = 0; i < Uart::kTransmitStage; ++i) Out(Uart::kThr, 'x');
  EXPECT_EQ(In(Uart::kLsr) & 0x60, 0);
  Out(Uart::kIer, 0x02);
  EXPECT_EQ(In(Uart::kIir), 0x01);  // THR is not empty, so enabling raises nothing
  uart.Pump();
  EXPECT_EQ(In(Uart::kIir), 0x01);

  peer->send_room = 10;
  uart.Pump();
  EXPECT_EQ(peer->sent, std::string(10, 'x'));
  EXPECT_EQ(In(Uart::kLsr) & 0x60, 0x20);  // room again, but bytes still wait
  EXPECT_EQ(In(Uart::kIir), 0x02);
  peer->send_room = SIZE_MAX;
  uart.Pump();
  EXPECT_EQ(peer->sent.size(), Uart::kTransmitStage);
  EXPECT_EQ(In(Uart::kLsr) & 0x60, 0x60);
}

// A handler in the manner of a driver: serves received data until none is pending, and ends
// the interrupt at the 8259 when asked to.
std::string handled;
int handler_runs = 0;
bool handler_ends_interrupt = true;

void TestHandler() {
  ++handler_runs;
  while ((PortIn(kBase + Uart::kIir) & 0x01) == 0) {
    handled.push_back(static_cast<char>(PortIn(kBase + Uart::kRbr)));
  }
  if (handler_ends_interrupt) PortOut(Pic::kCommandPort, 0x20);
}

TEST_F(UartTest, InterruptReachesTheVectorThroughOut2AndThe8259) {
  handled.clear();
  handler_runs = 0;
  handler_ends_interrupt = true;
  SetIntVec(0x0C, TestHandler);
  Out(Uart::kIer, 0x01);
  uart.Inject("A");

  uart.Pump();
  EXPECT_EQ(handler_runs, 0) << "OUT2 off keeps the line off the bus";
  Out(Uart::kMcr, 0x08);
  uart.Pump();
  EXPECT_EQ(handler_runs, 0) << "IRQ 4 is masked at power-on";
  EXPECT_EQ(PortIn(Pic::kCommandPort) & 0x10, 0x10);  // requested, though
  PortOut(Pic::kMaskPort, Pic::kPowerOnMask & ~0x10);
  uart.Pump();
  EXPECT_EQ(handler_runs, 1);
  EXPECT_EQ(handled, "A");

  handler_ends_interrupt = false;
  uart.Inject("B");
  uart.Pump();
  uart.Inject("C");
  uart.Pump();
  EXPECT_EQ(handler_runs, 2) << "IRQ 4 stays in service until its end-of-interrupt";
  PortOut(Pic::kCommandPort, 0x0B);
  EXPECT_EQ(PortIn(Pic::kCommandPort), 0x10);
  handler_ends_interrupt = true;
  PortOut(Pic::kCommandPort, 0x20);
  EXPECT_EQ(PortIn(Pic::kCommandPort), 0x00);
  uart.Pump();  // C waited on the chip and is served once the interrupt has ended
  EXPECT_EQ(handler_runs, 3);
  EXPECT_EQ(handled, "ABC");
}

// A ring of the driver's size whose count the test sets.
std::atomic<uint16_t> ring_count{0};
void SetRoom(size_t room) {
  ring_count.store(static_cast<uint16_t>(8192 - room));
}

TEST_F(UartTest, ReceivedDataWaitsWhileTheDriverHasNoRoom) {
  SetReceiveRing(ReceiveRing{&ring_count, 8192});
  SetRoom(0);
  peer->incoming = std::string(Uart::kReceiveStage + 5000, 'r');
  Out(Uart::kIer, 0x01);
  uart.Pump();
  EXPECT_EQ(In(Uart::kLsr) & 0x01, 0);
  EXPECT_EQ(In(Uart::kIir), 0x01);
  // The stage is full and the rest waits in the device: nothing is lost.
  EXPECT_EQ(peer->incoming.size(), 5000u);

  // Held back, it goes on only once the driver has room for a good part of what waits.
  SetRoom(Uart::kResumeRoom - 1);
  EXPECT_EQ(In(Uart::kIir), 0x01);
  SetRoom(Uart::kResumeRoom);
  EXPECT_EQ(In(Uart::kIir), 0x04);
  EXPECT_EQ(In(Uart::kRbr), 'r');
  SetRoom(1);
  EXPECT_EQ(In(Uart::kLsr) & 0x01, 0x01);  // until the room runs out again
  SetRoom(0);
  EXPECT_EQ(In(Uart::kLsr) & 0x01, 0);
  uart.SetFlowControl(false);
  EXPECT_EQ(In(Uart::kLsr) & 0x01, 0x01);
}

}  // namespace
}  // namespace harbelin
