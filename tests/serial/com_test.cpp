#include "serial/com.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/keys.h"
#include "platform/console/memory_console.h"
#include "platform/exit_hooks.h"
#include "platform/pc/io_ports.h"
#include "platform/pc/pic.h"
#include "platform/pc/uart.h"
#include "platform/wake.h"
#include "serial/com_driver.h"
#include "serial/line_send.h"
#include "serial/threaded_pipes.h"
#include "support/test_line.h"
#include "support/tmux_session.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

constexpr uint16_t kBase = 0x3F8;  // COM1: IRQ 4, vector 0x0C

uint8_t Reg(unsigned reg) {
  return PortIn(static_cast<uint16_t>(kBase + reg));
}

void SetReg(unsigned reg, uint8_t value) {
  PortOut(static_cast<uint16_t>(kBase + reg), value);
}

// Bytes that do not repeat within a ring, so that a byte out of place shows.
std::string Pattern(size_t n, uint32_t seed = 1) {
  std::string bytes(n, '\0');
  uint32_t x = seed;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string Drain(size_t n) {
  std::string got;
  for (size_t i = 0; i < n; ++i) got.push_back(static_cast<char>(com_rx()));
  return got;
}

void Sentinel() {}

class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetConsole(&console);
    console.on_wait = nullptr;
    ResetPortBus();
    ResetComDriver();
    auto line = std::make_unique<TestLine>();
    peer = line.get();
    uart = AttachUart(1, std::move(line));
  }
  void TearDown() override {
    com_deinstall();
    ResetComDriver();
    ResetPortBus();
    SetConsole(nullptr);
  }
  void Install() {
    uint16_t result = 99;
    ASSERT_EQ(com_install(1, result), 0);
    ASSERT_EQ(result, 0);
  }
  // Installed on a line with carrier that takes nothing until the test lets it.
  void InstallOnAStuckLine() {
    Install();
    peer->carrier = true;
    peer->send_room = 0;
    uart.Pump();
  }
  MemoryConsole console;
  const ComDriver& state = ComDriverState();
  TestLine* peer = nullptr;
  AttachedUart uart{1};
};

TEST_F(ComTest, InstallResults) {
  AttachNoHardware(2, "");
  SetIntVec(0x0B, Sentinel);
  for (uint16_t port : {0, 5, 2}) {
    uint16_t result = 99;
    const uint16_t expected = port == 2 ? 2 : 1;
    EXPECT_EQ(com_install(port, result), expected) << port;
    EXPECT_EQ(result, expected) << port;
    EXPECT_FALSE(state.installed);
  }
  // A failed install changed neither the 8259 nor the vector.
  EXPECT_EQ(PortIn(Pic::kMaskPort), Pic::kPowerOnMask);
  EXPECT_EQ(GetIntVec(0x0B), Sentinel);

  Install();
  for (uint16_t port : {1, 2, 0}) {
    uint16_t result = 99;
    EXPECT_EQ(com_install(port, result), 3) << port;
    EXPECT_EQ(result, 3);
  }
  EXPECT_TRUE(state.installed);
  EXPECT_EQ(state.base, 0x3F8);
}

TEST_F(ComTest, InstallTakesTheRegistersAndDeinstallGivesThemBack) {
  struct Case {
    uint8_t mcr_found, ier_found, pic_found;
    uint8_t mcr_installed;
  };
  for (const Case& c : {Case{0x00, 0x00, 0xB8, 0x0A}, Case{0x01, 0x0F, 0xB8, 0x0B},
                        Case{0x1F, 0x05, 0xA8, 0x0B}, Case{0x14, 0x02, 0x00, 0x0A}}) {
    SCOPED_TRACE(int{c.mcr_found});
    SetUp();
    SetReg(Uart::kMcr, c.mcr_found);
    SetReg(Uart::kIer, c.ier_found);
    PortOut(Pic::kMaskPort, c.pic_found);
    SetIntVec(0x0C, Sentinel);

    Install();
    EXPECT_EQ(Reg(Uart::kIer), 0x01);
    EXPECT_EQ(Reg(Uart::kMcr), c.mcr_installed);
    EXPECT_EQ(Reg(Uart::kLcr), 0x03);
    EXPECT_EQ(PortIn(Pic::kMaskPort), c.pic_found & ~0x10);
    EXPECT_EQ(GetIntVec(0x0C), com_isr);
    uart.Pump();
    EXPECT_EQ(peer->dtr, (c.mcr_found & 1) != 0);
    EXPECT_TRUE(peer->rts);

    // Another line changes meanwhile; only the port's own bit goes back.
    PortOut(Pic::kMaskPort, PortIn(Pic::kMaskPort) ^ 0x01);
    com_deinstall();
    EXPECT_FALSE(state.installed);
    EXPECT_EQ(Reg(Uart::kMcr), c.mcr_found);
    EXPECT_EQ(Reg(Uart::kIer), c.ier_found);
    EXPECT_EQ(PortIn(Pic::kMaskPort), c.pic_found ^ 0x01);
    EXPECT_EQ(GetIntVec(0x0C), Sentinel);
    com_deinstall();  // a second time does nothing
    EXPECT_EQ(Reg(Uart::kMcr), c.mcr_found);
    TearDown();
  }
}

TEST_F(ComTest, ReceiveRingFillsWrapsAndDiscardsBeyondItsSize) {
  Install();
  uart.Inject(Pattern(100, 7));
  uart.Pump();
  EXPECT_EQ(Drain(100), Pattern(100, 7));
  ASSERT_EQ(state.rx_head, 101);

  // Driven to deliver without flow control, the UART gives one byte more than the ring holds.
  uart.SetFlowControl(false);
  const std::string bytes = Pattern(kRxBufferSize + 1);
  uart.Inject(bytes);
  uart.Pump();
  EXPECT_EQ(state.rx_count.load(), kRxBufferSize);
  EXPECT_EQ(state.rx_head, 101);
  EXPECT_EQ(state.rx_tail, 101);
  EXPECT_EQ(Reg(Uart::kLsr) & 0x01, 0) << "the last byte was read from the UART and discarded";
  EXPECT_EQ(Drain(kRxBufferSize), bytes.substr(0, kRxBufferSize));
  EXPECT_TRUE(com_rx_empty());

  uart.Inject("Z");
  uart.Pump();
  EXPECT_EQ(state.rx_buffer[101 - 1], 'Z');
  EXPECT_EQ(state.rx_head, 102);
  EXPECT_EQ(com_rx(), 'Z');
}

TEST_F(ComTest, WithFlowControlAFullRingLosesNothing) {
  Install();
  const std::string bytes = Pattern(kRxBufferSize + 3000);
  peer->incoming = bytes;
  uart.Pump();
  EXPECT_EQ(state.rx_count.load(), kRxBufferSize);
  std::string got = Drain(Uart::kResumeRoom);
  uart.Pump();
  EXPECT_EQ(state.rx_count.load(), kRxBufferSize);
  got += Drain(kRxBufferSize);
  uart.Pump();
  got += Drain(3000 - Uart::kResumeRoom);
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(com_rx_empty());
}

// The handler stores what the chip holds in runs, up to the ring's room and its end: a flood
// longer than the chip's stage, read in odd pieces so that the runs break anywhere, reaches the
// reader whole and in order, and with seven data bits every byte loses its top bit.
TEST_F(ComTest, AFloodLongerThanTheChipsStageComesThroughWholeAtEitherWordLength) {
  Install();
  // A flush starts the ring again where the chip's stage does not: runs meet the stage's end
  // elsewhere than the ring's.
  uart.Inject(Pattern(1000));
  uart.Pump();
  com_flush_rx();
  uart.Pump();  // the line drops what it held at the flush
  for (const uint8_t parity : {0, 1}) {
    com_set_parity(parity, 1);
    std::string bytes = Pattern(Uart::kReceiveStage + 3 * kRxBufferSize + 77, parity + 5u);
    peer->incoming = bytes;
    std::string got;
    while (got.size() < bytes.size()) {
      uart.Pump();
      const size_t held = state.rx_count.load();
      ASSERT_GT(held, 0u) << got.size();
      got += Drain(std::min<size_t>(held, 3001));
    }
    if (parity != 0) {
      for (char& c : bytes) c = static_cast<char>(c & 0x7F);
    }
    EXPECT_TRUE(got == bytes) << "parity " << int{parity} << ": first difference at "
                              << std::mismatch(got.begin(), got.end(), bytes.begin()).first -
                                     got.begin();
  }
}

TEST_F(ComTest, FlushingTheRingAlsoDropsWhatFlowControlHeldBack) {
  Install();
  // The ring fills, the UART's stage fills behind it, and the line still holds some.
  peer->incoming = Pattern(kRxBufferSize + Uart::kReceiveStage + 500);
  uart.Pump();
  ASSERT_EQ(state.rx_count.load(), kRxBufferSize);
  ASSERT_EQ(peer->incoming.size(), 500u);
  com_flush_rx();
  uart.Pump();
  EXPECT_TRUE(com_rx_empty());
  EXPECT_TRUE(peer->incoming.empty());

  // What comes after the flush arrives.
  peer->incoming = "new";
  uart.Pump();
  EXPECT_EQ(Drain(3), "new");
  EXPECT_TRUE(com_rx_empty());
}

TEST_F(ComTest, EmptyRingAndNulBytes) {
  Install();
  uart.Inject("ab");
  uart.Pump();
  Drain(2);
  EXPECT_EQ(com_rx(), 0);
  EXPECT_EQ(state.rx_head, 3);
  EXPECT_EQ(state.rx_tail, 3);
  EXPECT_EQ(state.rx_count.load(), 0);

  uart.Inject(std::string(1, '\0'));
  uart.Pump();
  EXPECT_FALSE(com_rx_empty());  // a NUL is told from an empty ring only this way
  EXPECT_EQ(com_rx(), 0);
  EXPECT_TRUE(com_rx_empty());
}

TEST_F(ComTest, NotInstalledTheOperationsTouchNothing) {
  SetReg(Uart::kMcr, 0x00);
  SetReg(Uart::kLcr, 0x03);
  com_raise_dtr();
  com_set_speed(9600);
  com_tx('x');
  com_tx_string("ATZ\r");
  uart.Inject("q");
  uart.Pump();
  EXPECT_EQ(Reg(Uart::kMcr), 0x00);
  EXPECT_EQ(Reg(Uart::kIer), 0x00);
  SetReg(Uart::kLcr, 0x83);
  EXPECT_EQ(Reg(Uart::kDll), 48);  // the divisor as the BIOS left it
  SetReg(Uart::kLcr, 0x03);
  EXPECT_EQ(peer->sent, "");
  EXPECT_FALSE(com_carrier());
  EXPECT_EQ(com_rx(), 0);
  EXPECT_TRUE(com_rx_empty());
  EXPECT_TRUE(com_tx_ready());
  EXPECT_EQ(state.tx_count.load(), 0);
}

TEST_F(ComTest, TransmitInterruptArmsAndDisarmsItself) {
  Install();
  com_tx('A');
  EXPECT_EQ(Reg(Uart::kIer), 0x03);
  uart.Pump();
  EXPECT_EQ(peer->sent, "A");
  EXPECT_EQ(Reg(Uart::kIer), 0x01) << "the interrupt after the last byte disarms it";
  com_tx_string("");
  EXPECT_EQ(Reg(Uart::kIer), 0x01);
  com_tx_string("ATZ\r");
  EXPECT_EQ(Reg(Uart::kIer), 0x03);
  uart.Pump();
  EXPECT_EQ(peer->sent, "AATZ\r");
  EXPECT_EQ(Reg(Uart::kIer), 0x01);
}

// Many bytes go into the transmit ring in one go, as far as it has room and round its end, and
// reach the line in order; a full ring takes none, and nothing waits.
TEST_F(ComTest, PutQueuesWhatTheTransmitRingHasRoomForAndTheLineGetsItInOrder) {
  const std::string bytes = Pattern(1500, 9);
  const std::span<const uint8_t> all(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(com_tx_put(all.first(3)), 3u) << "not installed: dropped, as com_tx drops them";
  Install();
  peer->carrier = true;
  uart.Pump();
  const std::string first = Pattern(1000, 8);
  com_tx_string(first);  // the ring's head near its last cell
  uart.Pump();
  ASSERT_EQ(peer->sent, first);

  EXPECT_EQ(com_tx_put(all), static_cast<size_t>(kTxBufferSize));
  EXPECT_EQ(Reg(Uart::kIer), 0x03);
  EXPECT_FALSE(com_tx_ready());
  EXPECT_EQ(com_tx_put(all.subspan(kTxBufferSize)), 0u);
  uart.Pump();
  EXPECT_EQ(com_tx_put(all.subspan(kTxBufferSize)), bytes.size() - kTxBufferSize);
  uart.Pump();
  EXPECT_TRUE(peer->sent == first + bytes) << "the bytes differ";
  EXPECT_EQ(state.tx_count.load(), 0);
  EXPECT_EQ(Reg(Uart::kIer), 0x01);
}

TEST_F(ComTest, FullTransmitRingWaitsForTheInterrupt) {
  Install();
  peer->carrier = true;
  uart.Pump();
  const std::string bytes = Pattern(kTxBufferSize + 1);
  for (int i = 0; i < kTxBufferSize; ++i) com_tx(static_cast<uint8_t>(bytes[i]));
  EXPECT_EQ(state.tx_count.load(), kTxBufferSize);
  EXPECT_FALSE(com_tx_ready());

  // The wait is the console's, woken by the interrupt that makes room; without the wake-up the
  // memory console's wait would throw.
  int waits = 0;
  console.on_wait = [&] {
    ++waits;
    EXPECT_EQ(state.tx_count.load(), kTxBufferSize);
    EXPECT_EQ(peer->sent, "");
    uart.Pump();  // the interrupts come
  };
  com_tx(static_cast<uint8_t>(bytes[kTxBufferSize]));
  EXPECT_EQ(waits, 1);
  uart.Pump();
  EXPECT_EQ(peer->sent, bytes);
  EXPECT_EQ(state.tx_count.load(), 0);
}

// com_tx_wait halts (here: pumps the UART, as time passing would) until an interrupt has made
// room; on a line that takes nothing it gives up with the ring still full.
TEST_F(ComTest, TxWaitReturnsOnceTheLineHasMadeRoom) {
  EXPECT_TRUE(com_tx_wait(50));  // not installed
  InstallOnAStuckLine();
  console.on_wait = [&] { uart.Pump(); };
  com_tx_string(Pattern(Uart::kTransmitStage + kTxBufferSize, 7));
  int halts = 0;
  SetHaltHook([&] {
    ++halts;
    uart.Pump();
  });
  EXPECT_FALSE(com_tx_wait(50));
  EXPECT_EQ(halts, 1);
  EXPECT_EQ(state.tx_count.load(), kTxBufferSize);
  peer->send_room = 1;
  EXPECT_TRUE(com_tx_wait(50));
  EXPECT_EQ(halts, 2);
  EXPECT_EQ(state.tx_count.load(), kTxBufferSize - 1);
  peer->send_room = std::numeric_limits<size_t>::max();
  com_deinstall();  // the rest goes out
  SetHaltHook(nullptr);
  EXPECT_EQ(peer->sent, Pattern(Uart::kTransmitStage + kTxBufferSize, 7));
}

// A full ring on a line that knows no call is up (the built-in modem in command mode) gives up
// at once: the byte is dropped and nothing waits. A carrier that goes while com_tx waits ends
// the wait the same way. A line that never had carrier (a three-wire cable) is waited for, and
// gets every byte.
TEST_F(ComTest, WithoutACallAFullRingDropsTheByteButAThreeWireLineGetsEverything) {
  Install();
  peer->no_call = true;
  uart.Pump();
  peer->sent.clear();
  const std::string bytes = Pattern(kTxBufferSize + 1, 2);
  com_tx_string(bytes);
  EXPECT_EQ(state.tx_count.load(), kTxBufferSize);
  uart.Pump();
  EXPECT_EQ(peer->sent, bytes.substr(0, kTxBufferSize));

  SetUp();
  InstallOnAStuckLine();
  int waits = 0;
  console.on_wait = [&] {
    ++waits;
    peer->carrier = false;
    uart.Pump();
  };
  com_tx_string(Pattern(Uart::kTransmitStage + kTxBufferSize + 10, 3));
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(state.tx_count.load(), kTxBufferSize);

  SetUp();
  Install();
  peer->send_room = 0;
  uart.Pump();
  console.on_wait = [&] {
    peer->send_room = 700;  // a slow line without carrier detect
    uart.Pump();
  };
  const std::string three_wire = Pattern(20000, 4);
  com_tx_string(three_wire);
  peer->send_room = SIZE_MAX;
  uart.Pump();
  EXPECT_TRUE(peer->sent == three_wire) << "the bytes differ";
}

// A terminating signal ends the wait of com_tx on a line that takes nothing, and no later byte
// waits: the program's end must not hang on the line.
TEST_F(ComTest, ATerminatingSignalEndsTheWaitAndNothingWaitsAfterIt) {
  InstallOnAStuckLine();
  int waits = 0;
  console.on_wait = [&] {
    ++waits;
    RequestTermination(SIGTERM);
  };
  com_tx_string(Pattern(Uart::kTransmitStage + kTxBufferSize + 10, 7));
  EXPECT_EQ(SendBytes("+++").why, SendStop::Why::kEnding);
  ClearTerminationRequest();
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(state.tx_count.load(), kTxBufferSize);
}

// SendBytes waits as com_tx does, but an Esc typed while it waits stops it; other keys, an
// extended key whose scan code is 27 (Alt-]) among them, stay in their order.
TEST_F(ComTest, SendBytesStopsOnEscWhileTheLineTakesNothing) {
  InstallOnAStuckLine();
  int waits = 0;
  console.on_wait = [&] {
    ++waits;
    uart.Pump();
    if (waits == 1) {
      console.Type("a");
      console.Extended(27);
    } else {
      console.Type(
          "\x1b"
          "b");
    }
  };
  const std::string bytes = Pattern(3 * Uart::kTransmitStage, 4);
  EXPECT_EQ(SendBytes(bytes).why, SendStop::Why::kEscape);
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(console.PendingKeys(), 4u);
  EXPECT_EQ(std::string({char(console.ReadKey()), char(console.ReadKey()), char(console.ReadKey()),
                         char(console.ReadKey())}),
            "a\x00\x1b"
            "b"s);
  // What went before the stop is whole: a ring's worth taken at each wait, then nothing more.
  peer->send_room = SIZE_MAX;
  uart.Pump();
  EXPECT_EQ(peer->sent.size(), 2u * kTxBufferSize);
  EXPECT_TRUE(bytes.starts_with(peer->sent)) << "the bytes differ";
  EXPECT_FALSE(SendBytes("more").stopped());
  uart.Pump();
  EXPECT_TRUE(peer->sent.ends_with("more"));
}

// Alt-X and Alt-H end a wait for room too. com_tx leaves the key where it is, for the terminal
// to read; SendBytes takes it and says which it was. After a stop on a key, every byte that
// finds the ring still full goes at once, without a wait (the rest of a paste), until the line
// takes bytes again; then a full ring is waited for as before.
TEST_F(ComTest, AltXAndAltHEndTheWaitAndFurtherBytesGoWithoutOneUntilTheLineTakesAgain) {
  for (const uint8_t command : {scan::kAltX, scan::kAltH}) {
    SCOPED_TRACE(static_cast<int>(command));
    SetUp();
    InstallOnAStuckLine();
    int waits = 0;
    console.on_wait = [&] {
      if (++waits == 1) {
        console.Type("a");
        console.Extended(command);
      }
      uart.Pump();
    };
    com_tx_string(Pattern(Uart::kTransmitStage + kTxBufferSize + 100, 8));
    EXPECT_EQ(waits, 1);  // the bytes after the stop did not wait
    ASSERT_EQ(console.PendingKeys(), 3u);
    EXPECT_EQ(console.ReadKey(), 'a');
    EXPECT_EQ(console.ReadKey(), 0);
    EXPECT_EQ(console.ReadKey(), command);
    EXPECT_EQ(SendBytes("x").why, SendStop::Why::kLineStuck);
    EXPECT_EQ(waits, 1);

    // The line takes a byte: the next full ring is waited for, and SendBytes takes the key.
    peer->send_room = 1;
    uart.Pump();
    waits = 0;
    console.on_wait = [&] {
      if (++waits == 2) console.Extended(command);
      uart.Pump();
    };
    const SendStop stop = SendBytes(Pattern(Uart::kTransmitStage + kTxBufferSize, 9));
    EXPECT_EQ(stop.why, SendStop::Why::kCommandKey);
    EXPECT_EQ(stop.command, command);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(console.PendingKeys(), 0u);
  }
}

TEST_F(ComTest, SendBytesWaitsForASlowLineAndSendsEverything) {
  InstallOnAStuckLine();
  console.on_wait = [&] {
    peer->send_room = 700;  // the line takes a little each time the program waits
    uart.Pump();
  };
  const std::string bytes = Pattern(20000, 5);
  EXPECT_FALSE(SendBytes(bytes).stopped());
  peer->send_room = SIZE_MAX;
  uart.Pump();
  EXPECT_TRUE(peer->sent == bytes) << "the bytes differ";

  SetUp();
  InstallOnAStuckLine();
  console.on_wait = [&] {
    peer->carrier = false;
    uart.Pump();
  };
  EXPECT_EQ(SendBytes(Pattern(Uart::kTransmitStage + kTxBufferSize + 1, 6)).why,
            SendStop::Why::kCarrierLost);
}

TEST_F(ComTest, DeinstallSendsWhatIsStillQueued) {
  Install();
  com_tx_string("+++ATH0\r");
  SetHaltHook([&] { uart.Pump(); });
  com_deinstall();
  EXPECT_EQ(peer->sent, "+++ATH0\r");
  EXPECT_EQ(Reg(Uart::kIer), 0x00);

  // A line that takes nothing more does not hold the end up for ever.
  SetUp();
  InstallOnAStuckLine();
  SetHaltHook([&] { uart.Pump(); });
  console.on_wait = [&] { uart.Pump(); };
  const std::string bytes = Pattern(Uart::kTransmitStage + kTxBufferSize, 5);
  com_tx_string(bytes);  // the stage and the ring are full now
  EXPECT_EQ(state.tx_count.load(), kTxBufferSize);
  com_deinstall();
  SetHaltHook(nullptr);
  EXPECT_FALSE(state.installed);
  EXPECT_EQ(Reg(Uart::kIer), 0x00);
}

TEST_F(ComTest, SpeedProgramsTheDivisor) {
  Install();
  com_set_parity(1, 1);  // the line control must survive the divisor latch
  struct Case {
    uint16_t bps, divisor;
  };
  for (const Case& c :
       {Case{0, 57600}, Case{1, 57600}, Case{2, 57600}, Case{300, 384}, Case{1200, 96},
        Case{2400, 48}, Case{9600, 12}, Case{14400, 8}, Case{19200, 6}, Case{38400, 3},
        Case{57600, 2}, Case{7000, 16}, Case{50000, 2}}) {
    com_set_speed(c.bps);
    EXPECT_EQ(Reg(Uart::kLcr), 0x1A) << c.bps;
    SetReg(Uart::kLcr, 0x9A);
    EXPECT_EQ(Reg(Uart::kDll) | Reg(Uart::kDlm) << 8, c.divisor) << c.bps;
    SetReg(Uart::kLcr, 0x1A);
    uart.Pump();
    EXPECT_EQ(peer->line.bps, 115200u / c.divisor) << c.bps;
  }
}

// A speed fits when its truncated divisor runs the line within 2% of it.
TEST(ComSpeedTest, ASpeedFitsWhenItsDivisorGivesItWithin2Percent) {
  const std::pair<uint32_t, bool> kCases[] =
      {
          {110, true},    {300, true},    {2400, true},    {14400, true},
          {38400, true},  {57600, true},  {115200, true},  {2, true},
          {0, false},     {1, false},     {56000, false},  // runs at 57600, 2.9% fast
          {40000, false}, {33600, false}, {115201, false},
      };
  for (const auto& [bps, fits] : kCases) EXPECT_EQ(com_speed_fits(bps), fits) << bps;
}

TEST_F(ComTest, ParityCodesProgramTheLineControl) {
  Install();
  struct Case {
    uint8_t code, stop_bits, before, after;
  };
  for (const Case& c : {Case{0, 1, 0x00, 0x03}, Case{1, 1, 0x03, 0x1A}, Case{2, 1, 0x03, 0x0A},
                        Case{3, 1, 0x03, 0x3A}, Case{4, 1, 0x03, 0x2A}, Case{1, 2, 0xC3, 0x5E},
                        Case{0, 2, 0x80, 0x07}, Case{2, 0, 0x03, 0x0A}, Case{2, 3, 0x03, 0x0A},
                        Case{5, 1, 0x1A, 0x1A}}) {
    SetReg(Uart::kLcr, c.before);
    com_set_parity(c.code, c.stop_bits);
    EXPECT_EQ(Reg(Uart::kLcr), c.after) << int{c.code} << "/" << int{c.stop_bits};
  }
  com_set_parity(1, 1);
  uart.Pump();
  EXPECT_EQ(peer->line.data_bits, 7);
  EXPECT_EQ(peer->line.parity, 'E');
  EXPECT_EQ(peer->line.stop_bits, 1);
}

TEST_F(ComTest, DtrAndCarrier) {
  Install();
  com_raise_dtr();
  EXPECT_EQ(Reg(Uart::kMcr), 0x0B);
  uart.Pump();
  EXPECT_TRUE(peer->dtr);
  com_lower_dtr();
  EXPECT_EQ(Reg(Uart::kMcr), 0x0A);
  uart.Pump();
  EXPECT_FALSE(peer->dtr);

  EXPECT_FALSE(com_carrier());
  peer->carrier = true;
  uart.Pump();
  EXPECT_TRUE(com_carrier());
  peer->carrier = false;
  uart.Pump();
  EXPECT_FALSE(com_carrier());
}

int later_hook_runs = 0;
void LaterHook() {
  ++later_hook_runs;
}

TEST_F(ComTest, AFatalEndStillHandsThePortBack) {
  later_hook_runs = 0;
  SetExitHook(LaterHook);
  com_module_start();
  com_module_start();  // chained once only
  SetReg(Uart::kMcr, 0x01);
  Install();
  RunExitChain(RunToEnd([] { RunError(101, "capture.txt", "No space left on device"); }));
  EXPECT_FALSE(state.installed);
  EXPECT_EQ(Reg(Uart::kMcr), 0x01);
  EXPECT_EQ(Reg(Uart::kIer), 0x00);
  EXPECT_EQ(PortIn(Pic::kMaskPort), Pic::kPowerOnMask);
  EXPECT_EQ(GetIntVec(0x0C), nullptr);
  EXPECT_EQ(later_hook_runs, 1) << "the chain goes on after the driver's hook";
  EXPECT_EQ(GetExitHook(), nullptr);
}

// With its own service thread, the UART is fed from a pipe faster than the foreground reads;
// the foreground is held up until the ring is full, and still every byte arrives in order.
TEST(ComThreaded, NothingIsLostWhileTheForegroundIsHeldUp) {
  MemoryConsole console;
  console.line_wait_ms = kDeadlineMs;  // com_tx waits for the service thread for real
  SetConsole(&console);
  ThreadedPipes pipes;
  ASSERT_TRUE(InstallOnThreadedPipes(pipes));

  const std::string incoming = Pattern(300000, 3);
  std::thread board([&] {
    for (size_t at = 0; at < incoming.size();) {
      const ssize_t n = write(pipes.to_program, incoming.data() + at, incoming.size() - at);
      ASSERT_GT(n, 0);
      at += static_cast<size_t>(n);
    }
  });
  const ComDriver& state = ComDriverState();
  while (state.rx_count.load() < kRxBufferSize) {
    const uint32_t seen = InterruptCount();
    if (state.rx_count.load() >= kRxBufferSize) break;
    HaltUntilInterrupt(seen);
  }
  std::string got;
  got.reserve(incoming.size());
  while (got.size() < incoming.size()) got.push_back(static_cast<char>(com_rx_wait()));
  board.join();
  EXPECT_TRUE(got == incoming) << "the bytes differ";

  // The other way, more than the transmit ring holds, so that com_tx waits for the thread.
  const std::string outgoing = Pattern(5000, 4);
  std::string sent;
  std::thread reader([&] {
    char buf[4096];
    while (sent.size() < outgoing.size()) {
      const ssize_t n = read(pipes.from_program, buf, sizeof buf);
      ASSERT_GT(n, 0);
      sent.append(buf, static_cast<size_t>(n));
    }
  });
  com_tx_string(outgoing);
  reader.join();
  EXPECT_TRUE(sent == outgoing) << "the bytes differ";

  EndThreadedPipes(pipes);
  SetConsole(nullptr);
}

// Bytes that come a piece at a time while the ring still holds plenty may wait for the reader:
// a foreground that halts for an interrupt takes them at once, a byte sent meanwhile goes out,
// and a reader gets every byte in order.
TEST(ComThreaded, PiecesReachAHaltedForegroundAndTheReaderInOrder) {
  MemoryConsole console;
  console.line_wait_ms = kDeadlineMs;
  SetConsole(&console);
  ThreadedPipes pipes;
  ASSERT_TRUE(InstallOnThreadedPipes(pipes));
  // Writes in pieces of 500 bytes, each once the service has taken the one before from the pipe.
  const auto send_in_pieces = [&](const std::string& bytes) {
    for (size_t at = 0; at < bytes.size(); at += 500) {
      const size_t n = std::min<size_t>(500, bytes.size() - at);
      ASSERT_EQ(write(pipes.to_program, bytes.data() + at, n), static_cast<ssize_t>(n));
      ASSERT_TRUE(WaitUntil([&] {
        int waiting = 0;
        return ioctl(pipes.to_program, FIONREAD, &waiting) == 0 && waiting == 0;
      }));
    }
  };
  const ComDriver& state = ComDriverState();
  const auto held = [&] {
    return static_cast<uint16_t>(state.rx_count.put.load() - state.rx_count.taken.load());
  };

  const std::string first = Pattern(6000, 5);
  send_in_pieces(first);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (held() < first.size() && std::chrono::steady_clock::now() < deadline) {
    const uint32_t seen = InterruptCount();
    if (held() >= first.size()) break;
    HaltUntilInterrupt(seen, 1000);
  }
  EXPECT_EQ(held(), first.size()) << "a halted foreground got only part of the bytes";

  const std::string second = Pattern(1500, 6);
  send_in_pieces(second);
  com_tx('!');
  char sent = 0;
  EXPECT_EQ(read(pipes.from_program, &sent, 1), 1);
  EXPECT_EQ(sent, '!');

  std::string got;
  while (got.size() < first.size() + second.size()) {
    got.push_back(static_cast<char>(com_rx_wait()));
  }
  EXPECT_TRUE(got == first + second) << "the bytes differ";
  EXPECT_TRUE(com_rx_empty());

  EndThreadedPipes(pipes);
  SetConsole(nullptr);
}

// DTR reaches the device of a threaded UART on a line that is quiet both ways: a change of the
// modem lines alone wakes the service thread (a hang-up by DTR needs no byte to carry it).
TEST(ComThreaded, DtrReachesTheDeviceOfAQuietLine) {
  MemoryConsole console;
  SetConsole(&console);
  ThreadedPipes pipes;
  ASSERT_TRUE(InstallOnThreadedPipes(pipes));
  const PipeLine& line = *pipes.line;
  com_raise_dtr();
  EXPECT_TRUE(WaitUntil([&] { return line.dtr.load(); })) << "raised";
  com_lower_dtr();
  EXPECT_TRUE(WaitUntil([&] { return !line.dtr.load(); })) << "lowered";
  com_raise_dtr();
  EXPECT_TRUE(WaitUntil([&] { return line.dtr.load(); })) << "raised again";

  EndThreadedPipes(pipes);
  SetConsole(nullptr);
}

}  // namespace
}  // namespace harbelin
