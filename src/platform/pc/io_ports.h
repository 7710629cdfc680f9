// The PC's side of the serial hardware, as the serial driver sees it: byte-wide I/O ports, the
// processor's interrupt flag, the interrupt vectors, and the port bus behind them with the master
// 8259 (pic.h) at 0x20/0x21 and a virtual 8250 (uart.h) at each COM port's base address.
//
// "Interrupts off" is one lock shared by the foreground and the UARTs' service threads. Each
// COM port's UART has a service thread that polls the line device behind it, moves bytes between
// the device and the chip, and, when the chip's interrupt line is up and the 8259 lets it
// through, runs the handler installed in the vector with interrupts off, as the processor would.
// A UART held back because the driver's receive ring was full has its interrupt taken by the
// thread that made room, when it turns interrupts back on or, having read the ring without
// them, finds it empty (LetInterruptsIn): so a flood costs no thread switch per ring's worth of
// bytes. An interrupt that the foreground's own register write made due (the transmit interrupt
// that com_tx arms) is taken by the foreground as it turns interrupts back on, and the service
// thread is woken only to send what the handler put in the stage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/line/line_device.h"
#include "platform/pc/uart.h"

namespace harbelin {

// Port I/O. Every access is atomic with respect to the interrupt handlers, with interrupts on or
// off. An address where no device answers reads 0xFF and ignores writes. The first access to a
// COM port's addresses (base to base + 7) creates its UART over OpenLineDevice(port); when that
// gives no device, the port has no UART and NoHardwareReason(port) keeps the reason.
inline uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
// The low byte to port, the high byte to port + 1, as one access.
void PortOutWord(uint16_t port, uint16_t value);

// The interrupt flag. Disabling when already disabled, or enabling when already enabled, does
// nothing, as on the processor. Enabling lets a UART's service thread take an interrupt that
// came up meanwhile.
void DisableInterrupts();
void EnableInterrupts();

// With interrupts on: takes an interrupt that is due, as interrupts turned off and on again
// would. The driver's foreground reads its receive ring without interrupts off; before it counts
// the ring as empty it lets in the interrupt of a UART that flow control held back for the room
// it has made. Does nothing while interrupts are off.
void LetInterruptsIn();

// Interrupts off for a scope and on again at its end, as a CLI ... STI pair.
class InterruptsOff {
 public:
  InterruptsOff() { DisableInterrupts(); }
  ~InterruptsOff() { EnableInterrupts(); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;
};

// The interrupt vector table; every vector holds no handler at start.
using InterruptHandler = void (*)();
InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);

// Waiting for an interrupt without spinning, as the processor's HLT does. InterruptCount gives a
// number that changes each time a handler has run; HaltUntilInterrupt(seen) returns true once it
// is no longer seen, or false when timeout_ms (-1: no limit) passed first. The foreground reads
// the count, tests its condition, and halts only if the condition is still false: a handler that
// runs in between is not missed. Must be called with interrupts on.
uint32_t InterruptCount();
bool HaltUntilInterrupt(uint32_t seen, int timeout_ms = -1);

// For a foreground that waits in the console (so that keys and signals are still seen) rather
// than in HaltUntilInterrupt: the next interrupt taken, or the next change of a line's carrier,
// wakes the console's wait (wake.h NotifyLineActivity), once. Call it with interrupts off and
// test the condition waited for before turning them on, so that nothing comes in between
// unseen.
void WakeForegroundOnInterrupt();
// As WakeForegroundOnInterrupt, but only the next change of a line's carrier wakes it: for a
// foreground whose wait the bytes received end anyway.
void WakeForegroundOnCarrierChange();

// Says that the foreground is about to read the driver's ring and will come back to it soon
// (the terminal's receive steps and its idle wait), or no longer. While it does, a UART's
// service thread may leave received data to it even with the ring nearly empty, as it does for
// a well-filled ring, and goes back to its line at once; the foreground takes those interrupts
// when it has read the ring, and at the latest when it says it no longer reads.
void SetForegroundReading(bool reading);

// The driver's receive ring: the UARTs report received data only while it has room, and a UART
// held back by it goes on once the foreground has made room. None (at start): no limit.
void SetReceiveRing(ReceiveRing ring);

// Whether the device behind COM port (1 to 4) knew, at its last service, that no call is on its
// line (LineDevice::KnowsNoCall); false without a UART.
bool LineKnowsNoCall(int port);

// Why COM port (1 to 4) has no UART, in words for the user ("" when it has one, when it has not
// been touched yet, or when its device is configured as "none").
std::string NoHardwareReason(int port);

// Stops every service thread and closes every line device; the bus is then as at power-on (PIC,
// vectors, receive ring, no UART created yet). What a UART still holds for the line is given to
// its device first, waiting up to two seconds for a line that is slow to take it. The program
// calls it last, after the exit chain; the tests between cases.
void ResetPortBus();

// For tests and benchmarks: a UART that they attach to a COM port themselves.
enum class UartMode {
  kThreaded,     // with its own service thread, as the program has it
  kSynchronous,  // no thread: it moves bytes and takes interrupts only in Pump()
};

// The handle of an attached UART. Every call takes interrupts off itself.
class AttachedUart {
 public:
  explicit AttachedUart(int port) : port_(port) {}
  // Puts bytes into the chip's receive stage as if they had come from the line; returns how many
  // fitted. Synchronous UARTs only.
  size_t Inject(std::string_view bytes);
  // One pass of the service thread in the caller's thread: the device is polled without waiting
  // and serviced, line settings and modem lines reach it, received bytes are taken from it and
  // bytes for the line given to it, carrier detect is read, and the interrupt is taken when it is
  // due; repeated until nothing moves. Synchronous UARTs only; interrupts must be on.
  void Pump();
  void SetFlowControl(bool on);
  void InjectLineStatus(uint8_t bits);

 private:
  int port_;
};

// Puts a UART over device behind COM port (1 to 4) in place of whatever stands there.
AttachedUart AttachUart(int port, std::unique_ptr<LineDevice> device,
                        UartMode mode = UartMode::kSynchronous);
// Makes COM port a port without a UART, for the reason why.
void AttachNoHardware(int port, std::string why);
// Called in place of halting while set: a synchronous test pumps its UART there, as time
// passing would; the halt then counts as timed out unless a handler ran. Null: halts for real.
void SetHaltHook(std::function<void()> hook);

namespace io_ports_internal {
// While an interrupt handler runs on this thread, the UART whose interrupt it is and that UART's
// base address: the handler reads its registers twice for every byte received, and this spares
// those reads a call into the bus.
struct HandlerUart {
  Uart* uart = nullptr;
  uint16_t base = 0;
};
extern thread_local constinit HandlerUart handler_uart;
uint8_t PortInBus(uint16_t port);
}  // namespace io_ports_internal

[[gnu::always_inline]] inline uint8_t PortIn(uint16_t port) {
  const io_ports_internal::HandlerUart& handler = io_ports_internal::handler_uart;
  const unsigned reg = static_cast<uint16_t>(port - handler.base);
  if (handler.uart != nullptr && reg < 8) return handler.uart->Read(reg);
  return io_ports_internal::PortInBus(port);
}

// For the interrupt handler after its IIR read reported received data: the reads of RBR at port
// for the run of bytes its UART is sure of, into out (Uart::ReadReceivedRun); gives how many.
// Where port is not the handler's own UART's, one PortIn.
[[gnu::always_inline]] inline size_t PortInReceived(uint16_t port, std::span<uint8_t> out) {
  const io_ports_internal::HandlerUart& handler = io_ports_internal::handler_uart;
  if (handler.uart != nullptr && port == handler.base + Uart::kRbr) {
    return handler.uart->ReadReceivedRun(out);
  }
  if (out.empty()) return 0;
  out[0] = PortIn(port);
  return 1;
}

}  // namespace harbelin
