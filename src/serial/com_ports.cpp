/*
 * Passes requests about the ports on to the virtual PC, and answers questions of state from the
 * driver's one ComDriver.
 */
#include "serial/com_ports.h"

#include "platform/pc/io_ports.h"
#include "serial/com_driver.h"

namespace harbelin {

std::string com_no_hardware_reason(int port) {
  return NoHardwareReason(port);
}

void com_reset_ports() {
  ResetPortBus();
}

bool com_installed() {
  return ComDriverState().installed;
}

int com_tx_count() {
  return ComDriverState().tx_count;
}

void ComTestUart::Pump() {
  AttachedUart(port_).Pump();
}

ComTestUart com_attach_uart(int port, std::unique_ptr<LineDevice> device, ComUartMode mode) {
  AttachUart(port, std::move(device),
             mode == ComUartMode::kThreaded ? UartMode::kThreaded : UartMode::kSynchronous);
  return ComTestUart(port);
}

void com_set_halt_hook(std::function<void()> hook) {
  SetHaltHook(std::move(hook));
}

void com_wake_line() {
  // Before a first install base is 0, and the write below would go to port 1.
  if (!com_installed()) return;
  const uint16_t ier = ComDriverState().base + 1;
  // ORs bit 1 into what IER holds, so that interrupts already enabled stay so.
  PortOut(ier, PortIn(ier) | 0x02);
}

}  // namespace harbelin
