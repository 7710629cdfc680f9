// The pace of line speed emulation: how many received bytes may go to the screen now, so that
// they go no faster than a line of so many bits a second carries them (10 bits a byte: 2400 bps
// is 240 bytes a second), and smoothly: each byte at its own moment, never the line's quiet time
// made up in one burst. No I/O and no clock of its own: the caller says what time it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace harbelin {

class LinePace {
 public:
  // A line that was quiet, or a reader held up, gets at most this much of the line's time back at
  // once: a byte or two at modem speeds.
  static constexpr int64_t kSlackMs = 5;
  // The shortest wait for what is due next, so that at high speeds a wake-up takes a few bytes.
  static constexpr int kSliceMs = 4;

  // The speed from now on; 0 is no limit. The next byte may go at once.
  void SetSpeed(uint32_t bps, int64_t now_ms);
  uint32_t Speed() const { return bps_; }

  // How many bytes may go at now_ms (SIZE_MAX with no limit).
  size_t Due(int64_t now_ms);
  // n bytes went.
  void Taken(size_t n) { next_ += static_cast<int64_t>(n) * kByteTime; }
  // Milliseconds from now_ms until a byte is due again: 0 when one is, and else at least
  // kSliceMs.
  int MsToNext(int64_t now_ms) const;

 private:
  // Time is counted in units of 1/bps milliseconds, so that a byte takes a whole number of them
  // at every speed: its 10 bits of 1000/bps ms each.
  static constexpr int64_t kByteTime = 10 * 1000;

  int64_t Now(int64_t now_ms) const { return (now_ms - origin_ms_) * bps_; }

  uint32_t bps_ = 0;
  int64_t origin_ms_ = 0;
  int64_t next_ = 0;  // when the next byte may go
};

}  // namespace harbelin
