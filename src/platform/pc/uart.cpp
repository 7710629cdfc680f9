/*
 * Register writes change the chip's state here and raise flags, which the Take calls later turn
 * into line settings or modem lines for the device when these differ from the last report.
 * Received bytes enter one ring through ReceiveSpace and CommitReceived, and bytes for the line
 * leave the other through PendingTransmit and CommitSent. The interrupt line is not stored but
 * worked out from the current state at each call.
 */
#include "platform/pc/uart.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace harbelin {
namespace {

constexpr uint8_t kIerTransmit = 0x02;
constexpr uint8_t kMcrDtr = 0x01, kMcrRts = 0x02, kMcrOut2 = 0x08;
constexpr uint8_t kMsrDeltas = 0x0F, kMsrDeltaCarrier = 0x08, kMsrCarrier = 0x80;

bool SameSettings(const LineSettings& a, const LineSettings& b) {
  return a.bps == b.bps && a.data_bits == b.data_bits && a.parity == b.parity &&
         a.stop_bits == b.stop_bits;
}

}  // namespace

Uart::Uart(bool carrier) {
  if (carrier) msr_ |= kMsrCarrier;
}

uint8_t Uart::ReadOther(unsigned reg) {
  switch (reg) {
    case kDll:
      return static_cast<uint8_t>(divisor_);
    case kIer:
      return (lcr_ & kDlab) ? static_cast<uint8_t>(divisor_ >> 8) : ier_;
    case kLcr:
      return lcr_;
    case kMcr:
      return mcr_;
    case kLsr:
      return ReadLsr();
    case kMsr: {
      const uint8_t msr = msr_;
      // Clearing the deltas also ends the modem status cause in Identify; the level bits 4 to 7
      // stay.
      msr_ &= static_cast<uint8_t>(~kMsrDeltas);
      return msr;
    }
    default:
      return scr_;
  }
}

void Uart::Write(unsigned reg, uint8_t value) {
  handler_hint_ = HandlerHint::kNone;
  sure_received_ = 0;  // IER, LCR (DLAB), MCR and the FIFO clear all change what IIR says
  switch (reg & 7) {
    case kThr:
      if (lcr_ & kDlab) {
        // Each latch write replaces one half, so the speed is mixed in between: from 0x0030 (2400
        // bps) to 0x0180 (300 bps), low byte first, the divisor is 0x0080 (900 bps) for a moment.
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        line_written_ = true;
        return;
      }
      Transmit(value);
      return;
    case kIer:
      if (lcr_ & kDlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
        line_written_ = true;
        return;
      }
      value &= 0x0F;
      // Only a change of the enable bit from 0 to 1 raises the cause; writing it again while set
      // does not.
      if (!(ier_ & kIerTransmit) && (value & kIerTransmit) && TransmitRoom()) {
        thre_pending_ = true;
      }
      ier_ = value;
      return;
    case kFcr:
      if (value & kFcrClearReceive) ClearReceived();
      return;
    case kLcr:
      lcr_ = value;
      line_written_ = true;
      return;
    case kMcr:
      mcr_ = value & 0x1F;
      modem_written_ = true;
      return;
    case kLsr:
    case kMsr:  // factory test registers
      return;
    default:
      scr_ = value;
      return;
  }
}

void Uart::ClearReceived() {
  rx_out_ = rx_in_;
  // Left set, held_ would make new bytes wait for a resume room worked out from the dropped ones.
  held_ = false;
  ++rx_clears_;
  device_clear_ = true;
}

bool Uart::InterruptLine() const {
  return (mcr_ & kMcrOut2) && Identify() != kIirNone;
}

bool Uart::OnlyReceivedPending() const {
  // Identify names just the first cause, so THR empty and modem status behind received data are
  // tested here; line status ranks above it and is already ruled out.
  return flow_control_ && ring_ && (mcr_ & kMcrOut2) && Identify() == kIirReceived &&
         !((ier_ & 0x02) && thre_pending_) && !((ier_ & 0x08) && (msr_ & 0x0F));
}

std::span<uint8_t> Uart::ReceiveSpace() {
  const size_t free = kReceiveStage - StagedBytes();
  // A free region that wraps takes two calls: with an empty stage and start at 262100, the span
  // has 44 bytes and the next begins at 0.
  const size_t start = rx_in_ & (kReceiveStage - 1);
  return {rx_stage_.data() + start, std::min(free, kReceiveStage - start)};
}

void Uart::CommitReceived(size_t n) {
  rx_in_ += n;
}

size_t Uart::Inject(const uint8_t* bytes, size_t n) {
  size_t done = 0;
  while (done < n) {
    std::span<uint8_t> space = ReceiveSpace();
    if (space.empty()) break;
    const size_t chunk = std::min(space.size(), n - done);
    std::memcpy(space.data(), bytes + done, chunk);
    CommitReceived(chunk);
    done += chunk;
  }
  return done;
}

bool Uart::TakeDelivered() {
  return std::exchange(delivered_, false);
}

std::span<const uint8_t> Uart::PendingTransmit() const {
  const size_t start = tx_out_ & (kTransmitStage - 1);
  const size_t waiting = static_cast<size_t>(tx_in_ - tx_out_);
  return {tx_stage_.data() + start, std::min(waiting, kTransmitStage - start)};
}

void Uart::CommitSent(size_t n) {
  const bool was_full = !TransmitRoom();
  tx_out_ += n;
  // Transmit has already raised the cause if its byte left room, so only the step from full to not
  // full raises it here.
  if (was_full && TransmitRoom()) thre_pending_ = true;  // THR has emptied
}

bool Uart::SetCarrier(bool on) {
  if (on == ((msr_ & kMsrCarrier) != 0)) return false;
  msr_ ^= kMsrCarrier;
  msr_ |= kMsrDeltaCarrier;
  return true;
}

LineSettings Uart::Settings() const {
  LineSettings s;
  // A divisor of 0 counts as 65536 on the chip.
  s.bps = kBaseClock / (divisor_ != 0 ? divisor_ : 65536u);
  s.data_bits = 5 + (lcr_ & 0x03);
  s.stop_bits = (lcr_ & 0x04) ? 2 : 1;
  if (!(lcr_ & 0x08)) {
    s.parity = 'N';
  } else if (lcr_ & 0x20) {  // stick parity: even select gives a parity bit of 0
    s.parity = (lcr_ & 0x10) ? 'S' : 'M';
  } else {
    s.parity = (lcr_ & 0x10) ? 'E' : 'O';
  }
  return s;
}

bool Uart::TakeLineSettings(LineSettings* out) {
  if (!line_written_) return false;
  // Cleared before the comparison, so a write that changes nothing, such as DLAB set and cleared
  // again, is used up without a report.
  line_written_ = false;
  const LineSettings now = Settings();
  if (line_reported_ && SameSettings(now, reported_line_)) return false;
  line_reported_ = true;
  reported_line_ = now;
  *out = now;
  return true;
}

bool Uart::TakeModemLines(bool* dtr, bool* rts) {
  if (!modem_written_) return false;
  modem_written_ = false;
  const bool now_dtr = (mcr_ & kMcrDtr) != 0, now_rts = (mcr_ & kMcrRts) != 0;
  if (modem_reported_ && now_dtr == reported_dtr_ && now_rts == reported_rts_) return false;
  modem_reported_ = true;
  reported_dtr_ = now_dtr;
  reported_rts_ = now_rts;
  *dtr = now_dtr;
  *rts = now_rts;
  return true;
}

}  // namespace harbelin
