// The COM ports as the program's start and end, and the tests and benchmarks above the driver,
// reach them. The virtual PC behind them (platform/pc) is the driver's own: no folder above
// serial/ sees its chips.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/line/line_device.h"

namespace harbelin {

// Why COM port (1 to 4) has no UART, in words for the user ("" when it has one, when it has not
// been touched yet, or when its device is configured as "none").
std::string com_no_hardware_reason(int port);
// Stops the UARTs' service threads and closes every line device, what a UART still holds for
// its line given to it first; the ports are then as at power-on. The program calls it last,
// after the exit chain; the tests between cases.
void com_reset_ports();

// For tests: whether the driver holds a port (com_install done, com_deinstall not yet), the bytes
// in its transmit ring, and the driver put back as at program start (not installed, rings empty,
// exit hook not chained).
bool com_installed();
int com_tx_count();
void ResetComDriver();

// For tests and benchmarks: a UART over a device of their own behind COM port (1 to 4), in place
// of whatever stands there. A threaded one has its service thread, as the program's; a
// synchronous one moves bytes and takes interrupts only in Pump.
enum class ComUartMode { kThreaded, kSynchronous };
class ComTestUart {
 public:
  explicit ComTestUart(int port) : port_(port) {}
  // One pass of the UART's service in the caller's thread, repeated until nothing moves
  // (synchronous UARTs only; see AttachedUart::Pump in the driver's platform).
  void Pump();

 private:
  int port_;
};
ComTestUart com_attach_uart(int port, std::unique_ptr<LineDevice> device,
                            ComUartMode mode = ComUartMode::kSynchronous);
// Called in place of halting while set: a synchronous test pumps its UART there, as time
// passing would. Null: halts for real.
void com_set_halt_hook(std::function<void()> hook);
// Arms the transmit interrupt, which disarms itself on an empty ring: wakes the service thread
// of an idle line, so that a change of DTR reaches its device at once.
void com_wake_line();

}  // namespace harbelin
