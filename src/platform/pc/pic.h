// The master 8259 interrupt controller of the PC: the mask register at port 0x21 and the command
// port 0x20 (end-of-interrupt commands and the choice of register that a read of 0x20 gives).
// A plain model of the chip: the port bus (io_ports.cpp) calls it with interrupts off and does the
// wiring to the UARTs and the interrupt vectors.
#pragma once

#include <cstdint>

namespace harbelin {

class Pic {
 public:
  static constexpr uint16_t kCommandPort = 0x20;
  static constexpr uint16_t kMaskPort = 0x21;
  // The master's lines IRQ 0-7 reach the processor as vectors 8-15.
  static constexpr uint8_t kVectorBase = 0x08;
  // As the BIOS leaves the mask: timer, keyboard, cascade and floppy open, the serial and
  // parallel lines masked.
  static constexpr uint8_t kPowerOnMask = 0xB8;

  // Port 0x21 gives the mask; port 0x20 gives the request register (the lines now asserted, as
  // passed in) or, after the command 0x0B, the in-service register.
  uint8_t Read(uint16_t port, uint8_t requests) const;
  // Port 0x21 sets the mask. Port 0x20 takes the non-specific end-of-interrupt 0x20 (ends the
  // highest-priority interrupt in service), the specific one 0x60 + level, and 0x0A/0x0B to
  // choose what a read of 0x20 gives; initialisation words are ignored.
  void Write(uint16_t port, uint8_t value);

  // True when an interrupt on irq can be taken now: its line is unmasked and no interrupt of the
  // same or a higher priority (a lower line number) is in service.
  bool CanTake(int irq) const;
  // The processor takes the interrupt: irq goes in service until its end-of-interrupt.
  void Acknowledge(int irq);

  uint8_t mask() const { return mask_; }
  uint8_t in_service() const { return in_service_; }

 private:
  uint8_t mask_ = kPowerOnMask;
  uint8_t in_service_ = 0;
  bool read_in_service_ = false;
};

}  // namespace harbelin
