/*
 * Compares the latest bytes with both patterns, counting back from the newest, so a match means
 * that the pattern has just ended.
 */
#include "transfer/download_trigger.h"

#include <string_view>

namespace harbelin {
namespace {

constexpr std::string_view kMpt = "\x16\x08\x16\x08\x16MPt \x16\x08\x16\x08\x16";
// Split in two because B, 0 and 0 would otherwise be read as more digits of the \x18 escape.
constexpr std::string_view kZrqinitStart =
    "**\x18"
    "B00";
constexpr std::string_view kZrqinitEnd = "\r\x8A\x11";

}  // namespace

AutoDownload DownloadTrigger::Match() const {
  auto ends_with = [this](std::string_view pattern, size_t from_end) {
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (FromEnd(from_end - i) != static_cast<uint8_t>(pattern[i])) return false;
    }
    return true;
  };
  if (ends_with(kMpt, kMpt.size())) return AutoDownload::kMpt;
  // The start fills places 21 to 16 from the end and the ending 3 to 1; the digits at 15 to 4 are
  // skipped.
  if (ends_with(kZrqinitEnd, kZrqinitEnd.size()) && ends_with(kZrqinitStart, kWindow)) {
    return AutoDownload::kZmodem;
  }
  return AutoDownload::kNone;
}

}  // namespace harbelin
