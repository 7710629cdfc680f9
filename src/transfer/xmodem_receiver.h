// The XModem receiver's protocol as a state machine that does no I/O: received bytes go in with
// the time they came, bytes for the sender come out, and the caller writes each accepted block
// before the receiver acknowledges it. Checksum, CRC and 1K receivers differ only in their
// options.
//
// Beyond the plain protocol it guards the file against what a line does: bytes before the first
// block are skipped, a block repeated because the sender missed an ACK is acknowledged but not
// given out again, the first EOT is answered with NAK and only a second one, ten seconds of
// silence or a hang-up end the transfer (so a damaged header that reads as EOT cannot truncate
// the file, and a sender that ends with one EOT still delivers it), an EOT before any block is
// answered only once the line has been quiet after it (so a burst of noise cannot make an empty
// file), a damaged header makes the receiver wait for the line to go quiet before it asks again,
// and every wait has a limit. A CRC receiver that gets no answer to three "C" asks with NAK, for
// a sender that knows only checksums.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace harbelin {

namespace xmodem {
inline constexpr uint8_t kSoh = 0x01, kStx = 0x02, kEot = 0x04, kAck = 0x06, kNak = 0x15,
                         kCan = 0x18, kCrcStart = 'C';
}  // namespace xmodem

// One step of the XModem CRC (polynomial 0x1021, MSB first): the byte's bits are shifted into
// the CRC from the top. Feeding a block's data and then two zero bytes gives its CRC.
void UpdateCrc(uint8_t byte, uint16_t& crc);
// The CRC of data as a block carries it (data, then the two zero bytes), and the checksum.
uint16_t BlockCrc(std::span<const uint8_t> data);
uint8_t BlockChecksum(std::span<const uint8_t> data);

struct XModemOptions {
  bool crc = true;           // "C" and a 16-bit CRC; NAK and an 8-bit checksum otherwise
  bool accept_128 = true;    // SOH blocks
  bool accept_1024 = false;  // STX blocks
};

enum class XModemEvent {
  kNone,
  kBlock,      // a new block is held in Block(): write it, then BlockWritten or Cancel
  kComplete,   // the sender ended the file
  kCancelled,  // ended without a file; Reason() says why
};

class XModemReceiver {
 public:
  static constexpr int64_t kStartIntervalMs = 1000;  // between start characters
  static constexpr int kStartTries = 10;
  static constexpr int kCrcTries = 3;               // of the start tries, those that ask for CRC
  static constexpr int64_t kByteTimeoutMs = 10000;  // for any byte once the sender has started
  static constexpr int64_t kQuietMs = 1000;         // silence that ends the skipping of garbage
  static constexpr int kMaxErrors = 10;             // in a row
  static constexpr int kCancelBytes = 5;

  // Starts the transfer at now_ms: the first start character is in Output() at once.
  XModemReceiver(XModemOptions options, int64_t now_ms);

  // One byte from the line. After kBlock no byte may be given until BlockWritten or Cancel.
  XModemEvent Receive(uint8_t byte, int64_t now_ms);
  // Runs the timers that are due at now_ms (start characters, time limits, end of a quiet wait).
  XModemEvent Tick(int64_t now_ms);
  // When Tick next has work; -1 once the transfer has ended or while a block is held.
  int64_t Deadline() const;

  // The block held after kBlock, and its acknowledgement once it is safely written.
  std::span<const uint8_t> Block() const { return {buffer_.data(), held_ ? block_size_ : 0u}; }
  void BlockWritten(int64_t now_ms);
  // Ends the transfer without a file (a block could not be written): five CAN bytes.
  void Cancel(std::string reason);
  // The user or the line ends the transfer (Esc, the carrier lost): a file that the sender has
  // ended with an EOT is complete and acknowledged, anything else is cancelled as by Cancel.
  XModemEvent Stop(std::string reason);

  // Bytes for the sender, in order; the caller sends them and clears the string.
  std::string& Output() { return output_; }

  bool Ended() const { return phase_ == Phase::kEnded; }
  // Why the transfer was cancelled ("" while running and after a complete one).
  const std::string& Reason() const { return reason_; }
  // Data bytes given out in accepted blocks, every byte taken from the line, blocks accepted,
  // and the errors so far (each bad block, time-out or garbage answered with NAK).
  uint32_t FileBytes() const { return file_bytes_; }
  uint32_t LineBytes() const { return line_bytes_; }
  uint16_t Blocks() const { return blocks_; }
  uint32_t Errors() const { return errors_total_; }
  // The size of the blocks accepted so far (0 before the first).
  unsigned BlockSize() const { return blocks_ == 0 ? 0 : accepted_size_; }
  // Whether a 1024-byte block has been accepted.
  bool LargeBlocks() const { return large_blocks_; }
  // Whether blocks carry a CRC: as asked for, until a CRC receiver has fallen back to checksums.
  bool Crc() const { return crc_; }

 private:
  enum class Phase {
    kStart,     // asking the sender to start; anything but a header is skipped
    kHeader,    // waiting for the next header
    kEotSeen,   // after blocks, one EOT came and was refused; a second one ends the file
    kEotQuiet,  // before any block, an EOT came: it counts only if the line stays quiet
    kNumber,    // inside a block: number, complement, data, check bytes
    kComplement,
    kData,
    kCheck,
    kHeld,   // a block waits to be written
    kPurge,  // skipping garbage until the line is quiet, then NAK
    kEnded,
  };

  // The wait for a byte inside a block: short until the sender has shown that it sends blocks.
  int64_t ByteLimitMs() const { return started_ ? kByteTimeoutMs : kStartIntervalMs; }
  XModemEvent Header(uint8_t byte, int64_t now_ms);
  XModemEvent Eot(int64_t now_ms);
  // The line stayed quiet after an EOT that came before any block.
  XModemEvent QuietAfterEot(int64_t now_ms);
  XModemEvent AskToStart(int64_t now_ms, bool with_nak);
  XModemEvent Complete();
  XModemEvent EndOfBlock(int64_t now_ms);
  // Answers NAK for one more error, or cancels once there were too many in a row.
  XModemEvent Refuse(int64_t now_ms, const char* why_if_last);
  void Purge(int64_t now_ms);
  XModemEvent End(std::string reason);

  XModemOptions options_;
  bool crc_;
  Phase phase_ = Phase::kStart;
  bool started_ = false;  // a whole block has come, good or bad: garbage is an error from now on
  bool eot_answered_ = false;  // before any block: our NAK answered an EOT, nothing came since
  bool large_blocks_ = false;
  int start_tries_ = 0;
  int cans_ = 0;    // consecutive CAN bytes where a header may stand
  int errors_ = 0;  // in a row
  uint32_t errors_total_ = 0;
  int64_t due_ = 0;  // next start character, time limit or end of a quiet wait
  int64_t purge_since_ = 0;

  unsigned block_size_ = 0, accepted_size_ = 0;
  uint8_t number_ = 0;
  unsigned filled_ = 0, check_filled_ = 0;
  std::array<uint8_t, 2> check_{};
  bool complement_good_ = false;
  bool held_ = false;
  uint8_t expected_ = 1;  // the next block number
  uint16_t blocks_ = 0;
  uint32_t file_bytes_ = 0, line_bytes_ = 0;
  std::array<uint8_t, 1024> buffer_{};

  std::string output_;
  std::string reason_;
};

}  // namespace harbelin
