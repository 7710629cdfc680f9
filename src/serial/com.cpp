#include "serial/com.h"

#include <algorithm>
#include <chrono>

#include "platform/fatal.h"
#include "platform/wake.h"
#include "serial/com_driver.h"
#include "serial/line_wait.h"

namespace harbelin {
namespace {

constexpr uint16_t kPicCommand = 0x20, kPicMask = 0x21;
constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t kDlab = 0x80, kBreak = 0x40, kTwoStopBits = 0x04;
constexpr uint8_t kIerReceived = 0x01, kIerTransmit = 0x02;
constexpr uint8_t kMcrDtr = 0x01, kMcrRtsOut2 = 0x0A;
constexpr uint8_t kLsrThrEmpty = 0x20, kMsrCarrier = 0x80;
constexpr uint8_t kFcrClearReceive = 0x02;
constexpr uint32_t kBaseClock = 115200;

// Line control for parity codes 0 to 4, with one stop bit.
constexpr std::array<uint8_t, 5> kParityLcr = {0x03, 0x1A, 0x0A, 0x3A, 0x2A};

ComDriver driver;
bool hook_chained = false;

// The register addresses, computed once at install from the base.
struct Registers {
  uint16_t rbr, ier, iir, lcr, mcr, lsr, msr;
} regs{};

int16_t NextTx(int16_t cell) {
  return cell >= kTxBufferSize ? 1 : static_cast<int16_t>(cell + 1);
}

void ComExitHook() {
  com_deinstall();
  hook_chained = false;
  SetExitHook(driver.saved_exit_hook);
}

// The bytes the receive ring holds, read without interrupts off. Before the ring counts as empty,
// the interrupt of a UART that flow control holds back for the room made meanwhile is let in: a
// reader that goes on to wait would otherwise wait for bytes that wait for it.
uint16_t HeldBytes() {
  if (driver.rx_known != 0) return driver.rx_known;
  driver.rx_known = driver.rx_count.load(std::memory_order_acquire);
  if (driver.rx_known != 0) return driver.rx_known;
  LetInterruptsIn();
  return driver.rx_known = driver.rx_count.load(std::memory_order_acquire);
}

// Takes n of the held bytes. The cells go back to the handler once the total says so (release):
// it refills them only after this reader is done with them.
void TakeHeld(size_t n) {
  driver.rx_known = static_cast<uint16_t>(driver.rx_known - n);
  driver.rx_tail = static_cast<uint16_t>((driver.rx_tail - 1u + n) % kRxBufferSize + 1);
  std::atomic<uint16_t>& taken = driver.rx_count.taken;
  taken.store(static_cast<uint16_t>(taken.load(std::memory_order_relaxed) + n),
              std::memory_order_release);
}

// Halts until an interrupt for as long as ready() is false. Gives up (false) once a terminating
// signal has asked the program to end: no wait may hold that end back.
template <typename Ready>
bool WaitFor(Ready ready) {
  while (!ready()) {
    if (TerminationRequested() != 0) return false;
    const uint32_t seen = InterruptCount();
    if (ready()) return true;
    HaltUntilInterrupt(seen);
  }
  return true;
}

// Bytes still waiting in the transmit ring go out before the port is handed back: the hang-up
// command sent just before the end must reach the modem. Gives up once no byte has gone out for
// kDrainIdleMs, as on a line that takes no more.
constexpr int kDrainIdleMs = 1000;

void DrainTransmitRing() {
  using Clock = std::chrono::steady_clock;
  auto idle_until = Clock::now() + std::chrono::milliseconds(kDrainIdleMs);
  int16_t waiting = driver.tx_count.load(std::memory_order_acquire);
  while (waiting > 0) {
    const uint32_t seen = InterruptCount();
    const int16_t now_waiting = driver.tx_count.load(std::memory_order_acquire);
    if (now_waiting < waiting) {
      waiting = now_waiting;
      idle_until = Clock::now() + std::chrono::milliseconds(kDrainIdleMs);
      continue;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(idle_until - Clock::now());
    if (left.count() <= 0 || !HaltUntilInterrupt(seen, static_cast<int>(left.count()))) return;
  }
}

}  // namespace

void com_module_start() {
  if (hook_chained) return;
  driver.saved_exit_hook = GetExitHook();
  SetExitHook(ComExitHook);
  hook_chained = true;
}

uint16_t com_install(uint16_t port, uint16_t& result) {
  if (driver.installed) return result = 3;
  if (port < 1 || port > 4) return result = 1;

  const ComPortEntry& entry = kComPorts[port - 1];
  driver.base = entry.base;
  driver.vector = entry.vector;
  driver.irq_mask = static_cast<uint8_t>(1u << entry.irq);
  const uint16_t b = driver.base;
  regs = Registers{b,
                   static_cast<uint16_t>(b + 1),
                   static_cast<uint16_t>(b + 2),
                   static_cast<uint16_t>(b + 3),
                   static_cast<uint16_t>(b + 4),
                   static_cast<uint16_t>(b + 5),
                   static_cast<uint16_t>(b + 6)};

  driver.saved_ier = PortIn(regs.ier);
  PortOut(regs.ier, 0);
  if (PortIn(regs.ier) != 0) return result = 2;
  result = 0;

  // The line stays masked while the driver is set up.
  {
    const InterruptsOff off;
    driver.saved_pic_mask = PortIn(kPicMask);
    PortOut(kPicMask, driver.saved_pic_mask | driver.irq_mask);
  }

  com_flush_tx();
  com_flush_rx();
  ForgetTransmitWaits();
  // The UART holds bytes back while the ring is full, so that no byte ever meets a full ring.
  SetReceiveRing(ReceiveRing{&driver.rx_count, kRxBufferSize});

  driver.saved_vector = GetIntVec(driver.vector);
  SetIntVec(driver.vector, com_isr);
  driver.installed = true;

  PortOut(regs.lcr, 0x03);

  // DTR as found; RTS, and OUT2, which lets the UART's interrupt onto the bus.
  {
    const InterruptsOff off;
    driver.saved_mcr = PortIn(regs.mcr);
    PortOut(regs.mcr, (driver.saved_mcr & kMcrDtr) | kMcrRtsOut2);
  }

  // Only received data interrupts; com_tx arms the transmit interrupt while bytes wait.
  PortOut(regs.ier, kIerReceived);

  {
    const InterruptsOff off;
    PortOut(kPicMask, PortIn(kPicMask) & static_cast<uint8_t>(~driver.irq_mask));
  }
  return result;
}

void com_deinstall() {
  if (!driver.installed) return;
  DrainTransmitRing();
  driver.installed = false;
  PortOut(regs.mcr, driver.saved_mcr);
  PortOut(regs.ier, driver.saved_ier);

  // Only the port's own bit goes back; the other lines keep what they have now.
  {
    const InterruptsOff off;
    PortOut(kPicMask, (PortIn(kPicMask) & static_cast<uint8_t>(~driver.irq_mask)) |
                          (driver.saved_pic_mask & driver.irq_mask));
  }

  SetIntVec(driver.vector, driver.saved_vector);
  SetReceiveRing(ReceiveRing{});
}

void com_set_speed(uint16_t bps) {
  if (!driver.installed) return;
  if (bps < 2) bps = 2;  // keeps the divisor within 16 bits
  const auto divisor = static_cast<uint16_t>(kBaseClock / bps);
  const InterruptsOff off;
  PortOut(regs.lcr, PortIn(regs.lcr) | kDlab);
  PortOutWord(driver.base, divisor);
  PortOut(regs.lcr, PortIn(regs.lcr) & static_cast<uint8_t>(~kDlab));
}

uint32_t com_speed() {
  if (!driver.installed) return 0;
  const InterruptsOff off;
  PortOut(regs.lcr, PortIn(regs.lcr) | kDlab);
  const uint16_t divisor = static_cast<uint16_t>(
      PortIn(driver.base) | PortIn(static_cast<uint16_t>(driver.base + 1)) << 8);
  PortOut(regs.lcr, PortIn(regs.lcr) & static_cast<uint8_t>(~kDlab));
  return divisor == 0 ? 0 : kBaseClock / divisor;
}

bool com_speed_fits(uint32_t bps) {
  if (bps < 2 || bps > kBaseClock) return false;
  const uint32_t runs_at = kBaseClock / (kBaseClock / bps);
  return (runs_at - bps) * 50 <= bps;  // the divisor is truncated: runs_at is never below bps
}

void com_set_parity(uint8_t code, uint8_t stop_bits) {
  if (code >= kParityLcr.size()) return;
  uint8_t value = kParityLcr[code];
  if (stop_bits == 2) value |= kTwoStopBits;
  const InterruptsOff off;
  PortOut(regs.lcr, (PortIn(regs.lcr) & kBreak) | value);
}

void com_raise_dtr() {
  if (!driver.installed) return;
  const InterruptsOff off;
  PortOut(regs.mcr, PortIn(regs.mcr) | kMcrDtr);
}

void com_lower_dtr() {
  if (!driver.installed) return;
  const InterruptsOff off;
  PortOut(regs.mcr, PortIn(regs.mcr) & static_cast<uint8_t>(~kMcrDtr));
}

bool com_carrier() {
  return driver.installed && (PortIn(regs.msr) & kMsrCarrier) != 0;
}

bool com_no_call() {
  if (!driver.installed) return true;
  const auto entry = std::find_if(kComPorts.begin(), kComPorts.end(),
                                  [](const ComPortEntry& e) { return e.base == driver.base; });
  return LineKnowsNoCall(static_cast<int>(entry - kComPorts.begin()) + 1);
}

uint8_t com_rx() {
  if (!driver.installed || HeldBytes() == 0) return 0;
  const uint8_t byte = driver.rx_buffer[driver.rx_tail - 1];
  TakeHeld(1);
  return byte;
}

bool com_rx_empty() {
  return !driver.installed || HeldBytes() == 0;
}

std::span<const uint8_t> com_rx_peek() {
  if (!driver.installed) return {};
  const size_t held = HeldBytes(), from = driver.rx_tail - 1u;
  return {driver.rx_buffer.data() + from, std::min(held, kRxBufferSize - from)};
}

void com_rx_take(size_t n) {
  Check(n <= driver.rx_known, "com_rx_take past the bytes com_rx_peek gave");
  TakeHeld(n);
}

void com_reading(bool reading) {
  SetForegroundReading(reading);
}

uint8_t com_rx_wait() {
  WaitFor([] { return !com_rx_empty(); });
  return com_rx();
}

void com_tx(uint8_t byte) {
  if (!driver.installed || WaitForTransmitRoom(false).stopped()) return;
  const InterruptsOff off;
  driver.tx_buffer[driver.tx_head - 1] = byte;
  driver.tx_head = NextTx(driver.tx_head);
  driver.tx_count.store(static_cast<int16_t>(driver.tx_count.load(std::memory_order_relaxed) + 1),
                        std::memory_order_relaxed);
  // Fires at once when THR is already empty.
  PortOut(regs.ier, PortIn(regs.ier) | kIerTransmit);
}

size_t com_tx_put(std::span<const uint8_t> bytes) {
  if (!driver.installed) return bytes.size();
  const InterruptsOff off;
  const size_t room = static_cast<size_t>(kTxBufferSize - driver.tx_count.load());
  const size_t n = std::min(bytes.size(), room);
  // In at most two stretches: up to the ring's last cell, then from its first.
  for (size_t done = 0; done < n;) {
    const size_t at = static_cast<size_t>(driver.tx_head - 1);
    const size_t run = std::min(n - done, static_cast<size_t>(kTxBufferSize) - at);
    std::copy_n(bytes.data() + done, run, driver.tx_buffer.data() + at);
    driver.tx_head = static_cast<int16_t>((at + run) % kTxBufferSize + 1);
    done += run;
  }
  driver.tx_count.store(static_cast<int16_t>(driver.tx_count.load(std::memory_order_relaxed) + n),
                        std::memory_order_relaxed);
  if (n > 0) PortOut(regs.ier, PortIn(regs.ier) | kIerTransmit);
  return n;
}

bool com_tx_ready() {
  return !driver.installed || driver.tx_count.load(std::memory_order_acquire) < kTxBufferSize;
}

bool com_tx_wait(int timeout_ms) {
  // The count read first: a handler that runs between it and the test is not missed.
  const uint32_t seen = InterruptCount();
  if (!com_tx_ready()) HaltUntilInterrupt(seen, timeout_ms);
  return com_tx_ready();
}

void com_tx_string(std::string_view text) {
  for (char c : text) com_tx(static_cast<uint8_t>(c));
}

void com_flush_rx() {
  const InterruptsOff off;
  driver.rx_head = 1;
  driver.rx_tail = 1;
  driver.rx_known = 0;
  driver.rx_count.put.store(0, std::memory_order_relaxed);
  driver.rx_count.taken.store(0, std::memory_order_relaxed);
  // Flow control keeps bytes waiting in the UART and behind it while the ring is full; they came
  // before this flush and go with it, or they would fill the ring again at once.
  if (driver.installed) PortOut(regs.iir, kFcrClearReceive);  // FCR
}

void com_flush_tx() {
  const InterruptsOff off;
  driver.tx_head = 1;
  driver.tx_tail = 1;
  driver.tx_count.store(0, std::memory_order_relaxed);
}

// Flattened: the register reads, for every run of bytes received, inline into the loop.
[[gnu::flatten]] void com_isr() {
  // The room the receive ring had at the last look, less the bytes stored since: the foreground
  // only ever makes more, so the count needs a new look only when this runs out.
  size_t rx_room = 0;
  // The handler alone moves the head and the count of bytes put: they are kept here while it
  // runs, since every byte stored into the ring could otherwise alias them (and the register
  // addresses) and have them read again for the next byte.
  const uint16_t iir_port = regs.iir, rbr_port = regs.rbr;
  uint16_t head = driver.rx_head;
  uint16_t put = driver.rx_count.put.load(std::memory_order_relaxed);
  uint8_t* const ring = driver.rx_buffer.data();
  // Serves one cause per IIR reading until none is pending. Bits 3, 6 and 7 of IIR belong to a
  // 16550 in FIFO mode; masking them serves its receive time-out as received data.
  for (;;) {
    const uint8_t iir = PortIn(iir_port);
    if (iir & 0x01) break;
    switch ((iir >> 1) & 0x03) {
      case 2: {  // received data: reading RBR clears it
        if (rx_room == 0) {
          rx_room =
              kRxBufferSize -
              static_cast<uint16_t>(put - driver.rx_count.taken.load(std::memory_order_acquire));
        }
        if (rx_room == 0) {
          PortIn(rbr_port);  // no room: the byte is lost
          break;
        }
        // The run the chip is sure of, as far as the ring has room and lies together, in one go:
        // read a byte at a time, a flood cost two register reads for each.
        const size_t at = head - 1u;
        const size_t n = PortInReceived(
            rbr_port, std::span(ring + at, std::min(rx_room, size_t{kRxBufferSize} - at)));
        rx_room -= n;
        head = static_cast<uint16_t>((at + n) % kRxBufferSize + 1);
        put = static_cast<uint16_t>(put + n);
        driver.rx_count.put.store(put, std::memory_order_release);
        break;
      }
      case 1: {  // THR empty
        const int16_t count = driver.tx_count.load(std::memory_order_relaxed);
        if (count <= 0) {
          PortOut(regs.ier, PortIn(regs.ier) & static_cast<uint8_t>(~kIerTransmit));
        } else if (PortIn(regs.lsr) & kLsrThrEmpty) {
          PortOut(regs.rbr, driver.tx_buffer[driver.tx_tail - 1]);  // THR
          driver.tx_tail = NextTx(driver.tx_tail);
          driver.tx_count.store(static_cast<int16_t>(count - 1), std::memory_order_release);
        }
        break;
      }
      case 0:  // modem status: reading MSR clears it
        PortIn(regs.msr);
        break;
      default:  // line status: reading LSR clears it
        PortIn(regs.lsr);
        break;
    }
  }
  driver.rx_head = head;
  PortOut(kPicCommand, kEndOfInterrupt);
}

const ComDriver& ComDriverState() {
  return driver;
}

void ResetComDriver() {
  driver.installed = false;
  driver.base = 0;
  driver.vector = 0;
  driver.irq_mask = 0;
  driver.saved_ier = driver.saved_mcr = driver.saved_pic_mask = 0;
  driver.saved_vector = nullptr;
  driver.rx_buffer.fill(0);
  driver.rx_head = driver.rx_tail = 1;
  driver.rx_known = 0;
  driver.rx_count.put.store(0);
  driver.rx_count.taken.store(0);
  driver.tx_buffer.fill(0);
  driver.tx_head = driver.tx_tail = 1;
  driver.tx_count.store(0);
  driver.saved_exit_hook = nullptr;
  hook_chained = false;
  regs = Registers{};
}

}  // namespace harbelin
