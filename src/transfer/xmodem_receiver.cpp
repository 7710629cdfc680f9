#include "transfer/xmodem_receiver.h"

#include <utility>

namespace harbelin {

using namespace xmodem;

namespace {
constexpr const char* kSenderCancelled = "The sender cancelled the transfer.";
}  // namespace

void UpdateCrc(uint8_t byte, uint16_t& crc) {
  for (int bit = 0; bit < 8; ++bit) {
    const bool top = (crc & 0x8000) != 0;
    crc = static_cast<uint16_t>((crc << 1) | (byte >> 7));
    if (top) crc ^= 0x1021;
    byte = static_cast<uint8_t>(byte << 1);
  }
}

uint16_t BlockCrc(std::span<const uint8_t> data) {
  uint16_t crc = 0;
  for (uint8_t b : data) UpdateCrc(b, crc);
  UpdateCrc(0, crc);
  UpdateCrc(0, crc);
  return crc;
}

uint8_t BlockChecksum(std::span<const uint8_t> data) {
  uint8_t sum = 0;
  for (uint8_t b : data) sum = static_cast<uint8_t>(sum + b);
  return sum;
}

XModemReceiver::XModemReceiver(XModemOptions options, int64_t now_ms)
    : options_(options), crc_(options.crc) {
  output_.push_back(static_cast<char>(crc_ ? kCrcStart : kNak));
  start_tries_ = 1;
  due_ = now_ms + kStartIntervalMs;
}

int64_t XModemReceiver::Deadline() const {
  return phase_ == Phase::kEnded || phase_ == Phase::kHeld ? -1 : due_;
}

XModemEvent XModemReceiver::Receive(uint8_t byte, int64_t now_ms) {
  if (phase_ == Phase::kEnded || phase_ == Phase::kHeld) return XModemEvent::kNone;
  ++line_bytes_;
  switch (phase_) {
    case Phase::kStart:
    case Phase::kHeader:
    case Phase::kEotSeen:
    case Phase::kEotQuiet:
      return Header(byte, now_ms);
    default:
      break;
  }
  if (phase_ != Phase::kPurge) due_ = now_ms + ByteLimitMs();
  switch (phase_) {
    case Phase::kNumber:
      number_ = byte;
      phase_ = Phase::kComplement;
      return XModemEvent::kNone;
    case Phase::kComplement:
      complement_good_ = static_cast<uint8_t>(number_ + byte) == 0xFF;
      // Before the sender has started, a header byte with a broken complement was garbage.
      if (!complement_good_ && !started_) {
        phase_ = Phase::kStart;
        due_ = now_ms + kStartIntervalMs;
        return XModemEvent::kNone;
      }
      phase_ = Phase::kData;
      filled_ = 0;
      return XModemEvent::kNone;
    case Phase::kData:
      buffer_[filled_++] = byte;
      if (filled_ == block_size_) {
        phase_ = Phase::kCheck;
        check_filled_ = 0;
      }
      return XModemEvent::kNone;
    case Phase::kCheck:
      check_[check_filled_++] = byte;
      if (check_filled_ < (crc_ ? 2u : 1u)) return XModemEvent::kNone;
      return EndOfBlock(now_ms);
    case Phase::kPurge:
      // Skipped data may hold CAN CAN: a sender that gives up is told by the quiet after it.
      cans_ = byte == kCan ? cans_ + 1 : 0;
      due_ = now_ms + kQuietMs;
      if (now_ms - purge_since_ >= kByteTimeoutMs) {
        purge_since_ = now_ms;
        return Refuse(now_ms, "The line sends nothing but garbage.");
      }
      return XModemEvent::kNone;
    default:
      break;
  }
  return XModemEvent::kNone;
}

XModemEvent XModemReceiver::Header(uint8_t byte, int64_t now_ms) {
  if (phase_ == Phase::kEotQuiet) {
    // More came after an EOT before any block: it was noise, and so was what it answered.
    phase_ = started_ ? Phase::kHeader : Phase::kStart;
    eot_answered_ = false;
  }
  if (byte != kEot) eot_answered_ = false;
  if (byte == kCan) {
    // Before the sender has started, the bytes skipped may be the data of a block whose header
    // was missed; there too only the quiet after CAN CAN tells.
    if (++cans_ >= 2 && started_) return End(kSenderCancelled);
    return XModemEvent::kNone;
  }
  cans_ = 0;
  const bool size_ok =
      (byte == kSoh && options_.accept_128) || (byte == kStx && options_.accept_1024);
  if (size_ok) {
    block_size_ = byte == kSoh ? 128 : 1024;
    phase_ = Phase::kNumber;
    due_ = now_ms + ByteLimitMs();
    return XModemEvent::kNone;
  }
  if (byte == kEot) return Eot(now_ms);
  // After the file's EOT a sender that is done may hand the line back to the board's menu.
  if (!started_ || phase_ == Phase::kEotSeen) return XModemEvent::kNone;
  Purge(now_ms);
  return XModemEvent::kNone;
}

XModemEvent XModemReceiver::Eot(int64_t now_ms) {
  if (blocks_ == 0) {
    phase_ = Phase::kEotQuiet;
    due_ = now_ms + kQuietMs;
    return XModemEvent::kNone;
  }
  if (phase_ == Phase::kEotSeen) return Complete();
  // The first EOT is refused: a sender that really ends repeats it, while a damaged header
  // that only looked like one is followed by the block sent again.
  output_.push_back(static_cast<char>(kNak));
  phase_ = Phase::kEotSeen;
  due_ = now_ms + kByteTimeoutMs;
  return XModemEvent::kNone;
}

XModemEvent XModemReceiver::QuietAfterEot(int64_t now_ms) {
  if (eot_answered_) return Complete();  // an empty file
  eot_answered_ = true;
  if (!started_) return AskToStart(now_ms, true);
  return Refuse(now_ms, "Too many errors in a row.");
}

XModemEvent XModemReceiver::AskToStart(int64_t now_ms, bool with_nak) {
  if (start_tries_ >= kStartTries) return End("The sender did not start.");
  if (++start_tries_ > kCrcTries) crc_ = false;
  output_.push_back(static_cast<char>(crc_ && !with_nak ? kCrcStart : kNak));
  phase_ = Phase::kStart;
  cans_ = 0;
  due_ = now_ms + kStartIntervalMs;
  return XModemEvent::kNone;
}

XModemEvent XModemReceiver::Complete() {
  output_.push_back(static_cast<char>(kAck));
  phase_ = Phase::kEnded;
  return XModemEvent::kComplete;
}

XModemEvent XModemReceiver::EndOfBlock(int64_t now_ms) {
  started_ = true;
  const std::span<const uint8_t> data(buffer_.data(), block_size_);
  bool good = complement_good_;
  if (crc_) {
    const uint16_t crc = BlockCrc(data);
    good = good && check_[0] == (crc >> 8) && check_[1] == (crc & 0xFF);
  } else {
    good = good && check_[0] == BlockChecksum(data);
  }
  if (!good) return Refuse(now_ms, "Too many errors in a row.");

  if (number_ == static_cast<uint8_t>(expected_ - 1) && blocks_ > 0) {
    // The sender missed our ACK and sent the last block again: it is in the file already.
    errors_ = 0;
    output_.push_back(static_cast<char>(kAck));
    phase_ = Phase::kHeader;
    return XModemEvent::kNone;
  }
  if (number_ == 0 && blocks_ == 0) {
    // Block 0 holds a YModem sender's file name and size.
    return End("The sender sends YModem: download with [Y].");
  }
  if (number_ != expected_) {
    return End("Block " + std::to_string(number_) + " came where block " +
               std::to_string(expected_) + " was due.");
  }
  phase_ = Phase::kHeld;
  held_ = true;
  return XModemEvent::kBlock;
}

void XModemReceiver::BlockWritten(int64_t now_ms) {
  if (phase_ != Phase::kHeld) return;
  held_ = false;
  accepted_size_ = block_size_;
  large_blocks_ = large_blocks_ || block_size_ == 1024;
  file_bytes_ += block_size_;
  ++blocks_;
  expected_ = static_cast<uint8_t>(expected_ + 1);
  errors_ = 0;
  output_.push_back(static_cast<char>(kAck));
  phase_ = Phase::kHeader;
  due_ = now_ms + kByteTimeoutMs;
}

void XModemReceiver::Cancel(std::string reason) {
  if (phase_ == Phase::kEnded) return;
  End(std::move(reason));
}

XModemEvent XModemReceiver::Stop(std::string reason) {
  if (phase_ == Phase::kEnded) return XModemEvent::kNone;
  if (phase_ == Phase::kEotSeen) return Complete();
  return End(std::move(reason));
}

XModemEvent XModemReceiver::Tick(int64_t now_ms) {
  if (phase_ == Phase::kEnded || phase_ == Phase::kHeld || now_ms < due_) {
    return XModemEvent::kNone;
  }
  if (cans_ >= 2) return End(kSenderCancelled);
  // Ten seconds without a second EOT: the sender ended the file with one.
  if (phase_ == Phase::kEotSeen) return Complete();
  if (phase_ == Phase::kEotQuiet) return QuietAfterEot(now_ms);
  eot_answered_ = false;
  // Still asking the sender to start (a stray header byte may have been followed by nothing).
  if (!started_) return AskToStart(now_ms, false);
  if (phase_ == Phase::kPurge) {
    // The garbage has stopped: ask for the block again.
    phase_ = Phase::kHeader;
    return Refuse(now_ms, "Too many errors in a row.");
  }
  // Nothing came in time: the header, the rest of a block or the second EOT.
  phase_ = Phase::kHeader;
  return Refuse(now_ms, "The sender stopped sending.");
}

XModemEvent XModemReceiver::Refuse(int64_t now_ms, const char* why_if_last) {
  ++errors_total_;
  if (++errors_ >= kMaxErrors) return End(why_if_last);
  output_.push_back(static_cast<char>(kNak));
  if (phase_ != Phase::kPurge) phase_ = Phase::kHeader;
  cans_ = 0;
  due_ = now_ms + (phase_ == Phase::kPurge ? kQuietMs : kByteTimeoutMs);
  return XModemEvent::kNone;
}

void XModemReceiver::Purge(int64_t now_ms) {
  phase_ = Phase::kPurge;
  purge_since_ = now_ms;
  due_ = now_ms + kQuietMs;
}

XModemEvent XModemReceiver::End(std::string reason) {
  phase_ = Phase::kEnded;
  held_ = false;
  reason_ = std::move(reason);
  output_.append(kCancelBytes, static_cast<char>(kCan));
  return XModemEvent::kCancelled;
}

}  // namespace harbelin
