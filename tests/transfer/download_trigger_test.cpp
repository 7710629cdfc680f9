// The auto-download detector: which byte streams start a download, and that each start pattern
// fires once.
#include "transfer/download_trigger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harbelin {
namespace {

using namespace std::string_literals;

const std::string kZrqinit =
    "**\x18"
    "B00000000000000\r\x8A\x11"s;
const std::string kMpt = "\x16\x08\x16\x08\x16MPt \x16\x08\x16\x08\x16"s;

// The events of a stream, one per byte that fired.
std::vector<AutoDownload> Fired(const std::string& stream) {
  DownloadTrigger trigger;
  std::vector<AutoDownload> fired;
  for (char c : stream) {
    const AutoDownload kind = trigger.Take(static_cast<uint8_t>(c));
    if (kind != AutoDownload::kNone) fired.push_back(kind);
  }
  return fired;
}

TEST(DownloadTrigger, WhatStartsADownload) {
  using V = std::vector<AutoDownload>;
  const V z{AutoDownload::kZmodem}, m{AutoDownload::kMpt}, none{};
  struct Case {
    const char* name;
    std::string stream;
    V fired;
  };
  std::string other_flags = kZrqinit;
  other_flags.replace(6, 12, "0123456789ab");
  std::string seven_bit = kZrqinit;
  seven_bit[19] = '\n';
  std::string mpt_lower = kMpt;
  mpt_lower[6] = 'p';
  const Case cases[] = {
      {"zrqinit after text", "rz\r" + kZrqinit, z},
      {"flags and crc are not compared", other_flags, z},
      {"twice is two downloads", kZrqinit + kZrqinit,
       V{AutoDownload::kZmodem, AutoDownload::kZmodem}},
      {"the line feed without its top bit", seven_bit, none},
      {"a byte missing", kZrqinit.substr(0, 10) + kZrqinit.substr(11), none},
      {"mpt", "Ready " + kMpt, m},
      {"mpt is case sensitive", mpt_lower, none},
      {"mpt followed by more text fires once", kMpt + "\x16\x08\x16", m},
      {"plain text", "Hello, caller \x11\x16!", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Fired(c.stream), c.fired);
  }
}

// The terminal hands plain text over in runs, in which no pattern can end: a pattern whose bytes
// but the last came at the end of a run of any length, after any amount of text, still fires,
// and text after a pattern's start in a run longer than the window leaves nothing of it.
TEST(DownloadTrigger, PatternsStartedInRunsOfAnyLength) {
  const std::string head = kZrqinit.substr(0, kZrqinit.size() - 1);
  const auto take_run = [](DownloadTrigger& trigger, const std::string& run) {
    trigger.TakeRun({reinterpret_cast<const uint8_t*>(run.data()), run.size()});
  };
  for (size_t text = 0; text <= 2 * DownloadTrigger::kWindow + 1; ++text) {
    SCOPED_TRACE(text);
    DownloadTrigger trigger;
    take_run(trigger, std::string(text, 'x') + head);
    EXPECT_EQ(trigger.Take(0x11), AutoDownload::kZmodem);

    DownloadTrigger cut;
    take_run(cut, head.substr(0, 5));
    take_run(cut, head.substr(5) + std::string(text, 'x'));
    EXPECT_EQ(cut.Take(0x11), text == 0 ? AutoDownload::kZmodem : AutoDownload::kNone);
  }
}

}  // namespace
}  // namespace harbelin
