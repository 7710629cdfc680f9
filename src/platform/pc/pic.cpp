#include "platform/pc/pic.h"

namespace harbelin {

uint8_t Pic::Read(uint16_t port, uint8_t requests) const {
  if (port == kMaskPort) return mask_;
  return read_in_service_ ? in_service_ : requests;
}

void Pic::Write(uint16_t port, uint8_t value) {
  if (port == kMaskPort) {
    mask_ = value;
    return;
  }
  if (value & 0x10) return;  // ICW1: the BIOS has initialised the chip once and for all
  if (value & 0x08) {        // OCW3: bits 0-1 choose the register read at port 0x20
    if ((value & 0x03) == 0x02) read_in_service_ = false;
    if ((value & 0x03) == 0x03) read_in_service_ = true;
    return;
  }
  switch (value & 0xE0) {  // OCW2
    case 0x20:             // non-specific end of interrupt: the highest priority in service
      for (int level = 0; level < 8; ++level) {
        if (in_service_ & (1u << level)) {
          in_service_ &= static_cast<uint8_t>(~(1u << level));
          break;
        }
      }
      break;
    case 0x60:  // specific end of interrupt for the level in bits 0-2
      in_service_ &= static_cast<uint8_t>(~(1u << (value & 0x07)));
      break;
    default:  // rotation and priority commands are not used on the PC
      break;
  }
}

bool Pic::CanTake(int irq) const {
  const unsigned bit = 1u << irq;
  if (mask_ & bit) return false;
  // A bit at irq or below it in the in-service register means an equal or higher priority.
  return (in_service_ & ((bit << 1) - 1)) == 0;
}

void Pic::Acknowledge(int irq) {
  in_service_ |= static_cast<uint8_t>(1u << irq);
}

}  // namespace harbelin
