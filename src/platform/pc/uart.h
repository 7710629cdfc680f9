// The virtual 8250 UART behind a COM port: its eight registers with the side effects of the real
// chip, and the two sides that the port bus (io_ports.cpp) connects to a line device. Received
// bytes wait in a receive stage until the driver reads RBR; bytes written to THR wait in a
// transmit stage until the device takes them. The chip never loses a byte: while the driver's
// receive ring is full it reports no received data, as hardware flow control would, and the
// bytes keep waiting in the stage and behind it in the device.
//
// A plain model without locks or threads: every call is made with interrupts off (io_ports.h),
// except that the service thread may fill ReceiveSpace() and send PendingTransmit() without them
// between the calls that hand those regions out and commit them.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/line/line_device.h"

namespace harbelin {

// The count of a single-producer, single-consumer ring as two running totals (mod 65536): what
// the producer put in and what the consumer took out. Each side writes only its own total, with
// release, so that neither needs a lock or a read-modify-write to change the count; a side that
// reads the other's total with acquire also sees the cells it filled or emptied.
struct RingCount {
  // Apart, so that each side's stores do not take the other's cache line away from it.
  alignas(64) std::atomic<uint16_t> put{0};
  alignas(64) std::atomic<uint16_t> taken{0};

  uint16_t load(std::memory_order order = std::memory_order_seq_cst) const {
    return static_cast<uint16_t>(put.load(order) - taken.load(order));
  }
};

// The driver's receive ring as flow control sees it: the count of bytes it holds and how many it
// can hold. No count: no limit.
class ReceiveRing {
 public:
  ReceiveRing() = default;
  // A count that its owner keeps whole.
  ReceiveRing(const std::atomic<uint16_t>* count, uint16_t capacity)
      : put_(count), taken_(&kNothingTaken), capacity_(capacity) {}
  ReceiveRing(const RingCount* count, uint16_t capacity)
      : put_(&count->put), taken_(&count->taken), capacity_(capacity) {}

  explicit operator bool() const { return put_ != nullptr; }
  size_t Capacity() const { return capacity_; }
  size_t Room() const {
    return capacity_ - static_cast<uint16_t>(put_->load(std::memory_order_acquire) -
                                             taken_->load(std::memory_order_acquire));
  }

 private:
  static constexpr std::atomic<uint16_t> kNothingTaken{0};
  const std::atomic<uint16_t>* put_ = nullptr;
  const std::atomic<uint16_t>* taken_ = nullptr;
  uint16_t capacity_ = 0;
};

class Uart {
 public:
  // Register offsets from the base address. With LCR bit 7 (DLAB) set, offsets 0 and 1 are the
  // divisor latch.
  static constexpr unsigned kRbr = 0, kThr = 0, kDll = 0, kIer = 1, kDlm = 1, kIir = 2, kFcr = 2,
                            kLcr = 3, kMcr = 4, kLsr = 5, kMsr = 6, kScr = 7;
  // The 1.8432 MHz clock divided by 16: the speed that divisor 1 gives.
  static constexpr uint32_t kBaseClock = 115200;
  // Powers of two. The receive stage holds what a flood brings while the foreground draws a
  // frame (some hundreds of microseconds); while it is full the line is not read.
  static constexpr size_t kReceiveStage = 256 * 1024;
  static constexpr size_t kTransmitStage = 4 * 1024;

  // A UART as the BIOS leaves it: 2400 bps, 8N1, interrupts disabled, modem lines off; CTS and
  // DSR are held asserted, carrier detect as given. With 5 data bits, two stop bits stand for
  // the chip's one and a half.
  explicit Uart(bool carrier = false);
  Uart(const Uart&) = delete;
  Uart& operator=(const Uart&) = delete;

  // Register access at base + reg (0 to 7). Reading RBR takes the next received byte (with fewer
  // than 8 data bits its top bits are cleared); reading IIR clears a THR-empty indication that it
  // reports; reading LSR clears the error bits; reading MSR clears the delta bits. Writing THR
  // queues a byte for the line; writing IER bit 1 while THR is empty raises the THR-empty
  // interrupt at once. There is no FIFO and loop-back is not modelled.
  // The reads of RBR and IIR are defined below in this header, since the interrupt handler makes
  // two of them for every byte received.
  //
  // Of a 16550's FIFO control register (written at IIR's offset) only the receive clear is
  // taken: it drops what the chip holds back for the driver's ring, and asks the service to drop
  // what the device has received and not passed on, since flow control kept there bytes that a
  // chip without it would have given the ring before the driver emptied it.
  static constexpr uint8_t kFcrClearReceive = 0x02;
  uint8_t Read(unsigned reg);
  void Write(unsigned reg, uint8_t value);
  // Write(kThr, value), defined below: the handler writes THR once for every byte it sends.
  void WriteThr(uint8_t value);
  // The handler's reads of RBR after an IIR read that reported received data, one for each byte
  // that IIR is sure to go on reporting first, into out up to its size, without the IIR reads
  // between them: what those reads would give and leave behind. Gives how many; one plain read
  // of RBR when IIR did not just report received data; none into an empty out.
  size_t ReadReceivedRun(std::span<uint8_t> out);

  // The chip's interrupt output as OUT2 (MCR bit 3) lets it onto the bus: true while an enabled
  // cause is pending.
  bool InterruptLine() const;
  // Whether received data, under flow control, is the chip's one pending cause: an interrupt
  // that may wait while the driver's ring still holds plenty to read.
  bool OnlyReceivedPending() const;

  // Receive side. ReceiveSpace is where the next bytes from the device go (empty while the stage
  // is full); CommitReceived(n) makes n of them received. Inject copies bytes straight into the
  // stage and returns how many fitted.
  std::span<uint8_t> ReceiveSpace();
  void CommitReceived(size_t n);
  size_t Inject(const uint8_t* bytes, size_t n);
  size_t StagedBytes() const { return static_cast<size_t>(rx_in_ - rx_out_); }
  // True while received bytes wait because the driver's ring ran full. They go on once it has
  // room for kResumeRoom bytes (or for all that waits), so that a reader slower than the line is
  // not interrupted for every byte it frees; ResumeDue says when.
  static constexpr size_t kResumeRoom = 2048;
  bool ReceiveHeld() const { return held_ && flow_control_ && ring_; }
  bool ResumeDue() const { return ReceiveHeld() && ring_.Room() >= resume_room_; }
  size_t ResumeRoom() const { return resume_room_; }
  // Whether RBR gave received bytes since the last call.
  bool TakeDelivered();
  // Flow control on (the default) respects the room in the driver's ring; off, the chip reports
  // data whether or not the driver can hold it, as a chip without flow control would.
  void SetReceiveRing(ReceiveRing ring) {
    ring_ = ring;
    handler_hint_ = HandlerHint::kNone;
    sure_received_ = 0;
  }
  void SetFlowControl(bool on) {
    flow_control_ = on;
    handler_hint_ = HandlerHint::kNone;
    sure_received_ = 0;
  }

  // Receive clears so far; bytes that the service took from the device under an older count
  // came before the clear and are not committed. TakeDeviceClear says, once, that the device
  // must drop what it holds.
  uint32_t ReceiveClears() const { return rx_clears_; }
  bool TakeDeviceClear() { return std::exchange(device_clear_, false); }
  // Whether a register write left news for the device (line settings, modem lines, a clear)
  // that the service has not taken yet.
  bool DeviceNews() const { return line_written_ || modem_written_ || device_clear_; }

  // Transmit side: the bytes written to THR and not yet taken by the device, the first
  // contiguous run of them; CommitSent(n) removes n of them from the front.
  std::span<const uint8_t> PendingTransmit() const;
  void CommitSent(size_t n);

  // Device state into MSR: a change of carrier detect sets bit 7 as given and the delta bit 3.
  // Returns whether the carrier changed.
  bool SetCarrier(bool on);
  // Marks line errors (LSR bits 1-4: overrun, parity, framing, break) as the device saw them.
  void InjectLineStatus(uint8_t bits) {
    line_errors_ |= bits & 0x1E;
    sure_received_ = 0;
  }

  // Line settings and modem lines as the registers now say, when they changed since the last
  // call (false and *out unchanged otherwise). Before the first register write nothing is
  // reported, so a device keeps its own settings until the driver programs the chip.
  bool TakeLineSettings(LineSettings* out);
  bool TakeModemLines(bool* dtr, bool* rts);

 private:
  static constexpr uint8_t kDlab = 0x80;
  static constexpr uint8_t kIirNone = 0x01, kIirThrEmpty = 0x02, kIirReceived = 0x04;
  static constexpr uint8_t kLsrDataReady = 0x01, kLsrThrEmpty = 0x20, kLsrTransmitterEmpty = 0x40;

  // What the last register access tells the next one, since the handler reads IIR and RBR in
  // turn for every byte received. Set until the next register access:
  //   kReceivedConfirmed, by an IIR read that reported received data: the RBR read that follows
  //     need not look at the driver's room again, as nothing can have taken the byte or filled
  //     the ring in between;
  //   kRoomKnown, by an RBR read that gave a byte: the IIR read that follows may go by the room
  //     the chip last saw in the ring, less the bytes given since, as only the driver's reader
  //     changes the room meanwhile and it only makes more. So a flood costs no look at the ring's
  //     count, which the reader keeps changing, per byte.
  enum class HandlerHint : uint8_t { kNone, kReceivedConfirmed, kRoomKnown };

  uint8_t ReadReceived(bool confirmed);
  uint8_t ReadLsr();
  // A byte into the transmit stage (THR without DLAB).
  void Transmit(uint8_t value);
  // The bits of a word of LCR's length, 5 to 8.
  uint8_t WordMask() const {
    static constexpr std::array<uint8_t, 4> kMasks = {0x1F, 0x3F, 0x7F, 0xFF};
    return kMasks[lcr_ & 0x03];
  }
  void ClearReceived();
  uint8_t ReadOther(unsigned reg);
  uint8_t Identify(bool room_known = false) const;
  bool ReceivedAvailable(bool room_known = false) const;
  bool TransmitRoom() const { return tx_in_ - tx_out_ < kTransmitStage; }
  LineSettings Settings() const;

  uint8_t ier_ = 0, lcr_ = 0x03, mcr_ = 0, msr_ = 0x30, scr_ = 0;
  uint16_t divisor_ = kBaseClock / 2400;
  uint8_t rbr_ = 0;
  uint8_t line_errors_ = 0;
  bool thre_pending_ = false;
  HandlerHint handler_hint_ = HandlerHint::kNone;
  mutable size_t room_left_ = 0;  // the room last seen, less the bytes given since
  // Received bytes that IIR is sure to report before anything else, as the last full look at
  // the chip found them (staged, with room for them in the ring, no line status due): the
  // handler's IIR reads of a flood need no other look until they are given. Line status, a
  // receive clear and a change of flow control or ring end it; the ring's room only grows
  // meanwhile, and THR empty and modem status come after received data.
  size_t sure_received_ = 0;
  bool delivered_ = false;
  bool flow_control_ = true;
  ReceiveRing ring_;
  // The flow-control state changes wherever the chip looks at the room, also in const reads.
  mutable bool held_ = false;
  mutable size_t resume_room_ = 0;

  uint32_t rx_clears_ = 0;
  bool device_clear_ = false;

  bool line_written_ = false, modem_written_ = false;
  bool line_reported_ = false, modem_reported_ = false;
  LineSettings reported_line_{};
  bool reported_dtr_ = false, reported_rts_ = false;

  // Both stages are rings over running totals: in - out bytes wait.
  std::array<uint8_t, kReceiveStage> rx_stage_{};
  uint64_t rx_in_ = 0, rx_out_ = 0;
  std::array<uint8_t, kTransmitStage> tx_stage_{};
  uint64_t tx_in_ = 0, tx_out_ = 0;
};

inline uint8_t Uart::Read(unsigned reg) {
  reg &= 7;
  // Every path sets the hint for the next access once.
  const HandlerHint hint = handler_hint_;
  if (reg == kRbr && !(lcr_ & kDlab)) return ReadReceived(hint == HandlerHint::kReceivedConfirmed);
  if (reg == kIir) {
    if (sure_received_ != 0) {
      handler_hint_ = HandlerHint::kReceivedConfirmed;
      return kIirReceived;
    }
    const uint8_t id = Identify(hint == HandlerHint::kRoomKnown);
    if (id == kIirThrEmpty) thre_pending_ = false;
    handler_hint_ = id == kIirReceived ? HandlerHint::kReceivedConfirmed : HandlerHint::kNone;
    if (id == kIirReceived) {
      sure_received_ = flow_control_ && ring_ ? std::min(StagedBytes(), room_left_) : StagedBytes();
    }
    return id;
  }
  handler_hint_ = HandlerHint::kNone;
  // The handler reads LSR before each byte it sends.
  if (reg == kLsr) return ReadLsr();
  return ReadOther(reg);
}

inline void Uart::WriteThr(uint8_t value) {
  if (lcr_ & kDlab) {
    Write(kThr, value);
    return;
  }
  handler_hint_ = HandlerHint::kNone;
  Transmit(value);
}

inline void Uart::Transmit(uint8_t value) {
  if (TransmitRoom()) {
    tx_stage_[tx_in_ & (kTransmitStage - 1)] = value & WordMask();
    ++tx_in_;
  }
  // The byte moves on at once, so THR is empty again while the stage has room.
  thre_pending_ = TransmitRoom();
}

inline uint8_t Uart::ReadLsr() {
  uint8_t lsr = line_errors_;
  if (ReceivedAvailable()) lsr |= kLsrDataReady;
  if (TransmitRoom()) lsr |= kLsrThrEmpty;
  if (tx_in_ == tx_out_) lsr |= kLsrTransmitterEmpty;
  line_errors_ = 0;
  return lsr;
}

inline uint8_t Uart::ReadReceived(bool confirmed) {
  if (!confirmed && !ReceivedAvailable()) {
    handler_hint_ = HandlerHint::kNone;
    return rbr_;  // without new data the chip gives the last byte again
  }
  rbr_ = rx_stage_[rx_out_ & (kReceiveStage - 1)] & WordMask();
  ++rx_out_;
  delivered_ = true;
  if (room_left_ > 0) --room_left_;
  if (sure_received_ > 0) --sure_received_;
  handler_hint_ = HandlerHint::kRoomKnown;
  return rbr_;
}

inline size_t Uart::ReadReceivedRun(std::span<uint8_t> out) {
  if (out.empty()) return 0;
  if (handler_hint_ != HandlerHint::kReceivedConfirmed || (lcr_ & kDlab)) {
    out[0] = Read(kRbr);
    return 1;
  }
  // The first byte IIR has just reported; the rest, those its next reads would report at once.
  const size_t n = std::min(out.size(), std::max<size_t>(sure_received_, 1));
  for (size_t done = 0; done < n;) {
    const size_t at = (rx_out_ + done) & (kReceiveStage - 1);
    const size_t run = std::min(n - done, kReceiveStage - at);
    std::copy_n(rx_stage_.data() + at, run, out.data() + done);
    done += run;
  }
  if (const uint8_t mask = WordMask(); mask != 0xFF) {
    for (uint8_t& byte : out.first(n)) byte &= mask;
  }
  rx_out_ += n;
  rbr_ = out[n - 1];
  delivered_ = true;
  room_left_ -= std::min(room_left_, n);
  sure_received_ -= std::min(sure_received_, n);
  handler_hint_ = HandlerHint::kRoomKnown;
  return n;
}

inline bool Uart::ReceivedAvailable(bool room_known) const {
  if (rx_in_ == rx_out_) return false;
  if (!flow_control_ || !ring_) return true;
  if (room_known && room_left_ > 0 && !held_) return true;
  const size_t room = room_left_ = ring_.Room();
  if (held_) {
    if (room < resume_room_) return false;
    held_ = false;
  }
  if (room > 0) return true;
  held_ = true;
  resume_room_ = StagedBytes() < kResumeRoom ? StagedBytes() : kResumeRoom;
  return false;
}

inline uint8_t Uart::Identify(bool room_known) const {
  if ((ier_ & 0x04) && line_errors_) return 0x06;  // line status
  if ((ier_ & 0x01) && ReceivedAvailable(room_known)) return kIirReceived;
  if ((ier_ & 0x02) && thre_pending_) return kIirThrEmpty;  // THR empty
  if ((ier_ & 0x08) && (msr_ & 0x0F)) return 0x00;          // modem status
  return kIirNone;
}

}  // namespace harbelin
