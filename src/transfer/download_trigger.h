// The two byte patterns that start a download without a key, watched for in every byte the
// receive step takes (the bytes that also go to RecentText). It does no I/O: it only says which
// download the byte has started.
//
// ZModem: the hexadecimal header of a ZRQINIT frame, "**", ZDLE, "B", "00", twelve hexadecimal
// digits (not compared), CR, LF with its top bit set, XON: 21 bytes. MPt: 0x16 0x08 0x16 0x08
// 0x16 "MPt " 0x16 0x08 0x16 0x08 0x16.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace harbelin {

enum class AutoDownload { kNone, kMpt, kZmodem };

class DownloadTrigger {
 public:
  static constexpr size_t kWindow = 21;  // the longer pattern's length

  // Takes the next byte; says which download it starts. Each pattern received fires once.
  AutoDownload Take(uint8_t byte) {
    TakeRun(std::span(&byte, 1));
    // Both patterns end in a byte that ordinary text rarely holds; anything else costs one test.
    if (byte != 0x11 && byte != 0x16) return AutoDownload::kNone;
    return Match();
  }
  // Takes a run of bytes in which neither pattern can end (no 0x11 or 0x16).
  void TakeRun(std::span<const uint8_t> run) {
    // Only the window's worth at the run's end can still belong to a pattern. The position is
    // kept in a local, since every byte stored could otherwise alias it.
    if (run.size() > kWindow) run = run.last(kWindow);
    size_t next = next_;
    for (uint8_t byte : run) {
      recent_[next] = byte;
      next = next + 1 == kWindow ? 0 : next + 1;
    }
    next_ = next;
  }

 private:
  AutoDownload Match() const;
  // The byte count bytes from the end (1 is the last one taken).
  uint8_t FromEnd(size_t count) const { return recent_[(next_ + kWindow - count) % kWindow]; }

  std::array<uint8_t, kWindow> recent_{};
  size_t next_ = 0;
};

}  // namespace harbelin
