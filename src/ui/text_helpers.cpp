/*
 * Small independent helpers over the console clock, byte strings, the speaker and the screen
 * cells. The string builders that can grow share Cut, which enforces the kMaxString limit.
 */
#include "ui/text_helpers.h"

#include <algorithm>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"

namespace harbelin {
namespace {

void Cut(std::string& text) {
  if (text.size() > kMaxString) text.resize(kMaxString);
}

}  // namespace

std::string TimeString() {
  const DateTime now = TheConsole().Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d:%02d:%02d", now.hour, now.minute, now.second);
  return buf;
}

std::string DateString() {
  const DateTime now = TheConsole().Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", now.month, now.day, now.year % 100);
  return buf;
}

// 65 seconds are first formatted as " 0: 1: 5"; the blanks at indexes 3 and 6 then become zeros,
// giving " 0:01:05".
std::string ElapsedString(int32_t seconds) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%2d:%2d:%2d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  std::string text(buf);
  // Two-digit hours put the colons at the 3rd and 6th places, so the 4th and 7th are the
  // leading places of minutes and seconds; with longer hours they are not and stay.
  for (size_t i : {3u, 6u}) {
    if (text.size() > i && text[i] == ' ') text[i] = '0';
  }
  return text;
}

std::string Replicate(std::string_view text, int count) {
  std::string result;
  // The loop stops once the limit is reached, and Cut removes the overshoot: "ab" 200 times ends
  // after 128 rounds at 256 characters, cut to 255.
  for (int i = 0; i < count && result.size() < kMaxString; ++i) result.append(text);
  Cut(result);
  return result;
}

std::string UpperStr(std::string_view text) {
  return AsciiUpper(text);
}

std::string TrimRight(std::string_view text) {
  const size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

std::string PadRight(std::string_view text, int length, std::string_view filler) {
  std::string result(text);
  // An empty filler would never lengthen the result, and the loop below would not end.
  if (filler.empty()) return result;
  while (static_cast<int>(result.size()) < length && result.size() < kMaxString) {
    result.append(filler);
  }
  Cut(result);
  return result;
}

std::string PadLeft(std::string_view text, int length) {
  // The subtraction is done in signed numbers, so a text already longer than length gives a
  // negative count and is returned unpadded.
  const int missing =
      std::min(length, static_cast<int>(kMaxString)) - static_cast<int>(text.size());
  return missing > 0 ? std::string(static_cast<size_t>(missing), ' ').append(text)
                     : std::string(text);
}

std::string RightStr(std::string_view text, int count) {
  // Must come before the cast below, which would turn a negative count into a huge one and return
  // the whole text.
  if (count <= 0) return {};
  if (static_cast<size_t>(count) >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - count));
}

std::optional<uint32_t> DecimalValue(std::string_view text, uint32_t max) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  for (char c : text.substr(first)) {
    if (c < '0' || c > '9') return std::nullopt;
    // value is at most max, a 32-bit number, before each step, so the 64-bit product cannot
    // overflow. With max 255, "300" passes 3 and 30 and is refused at 300.
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > max) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

void ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement) {
  // i counts from 1 as the position of the character being compared; the length is taken
  // afresh each time, and the 255 cut bounds the scan.
  size_t i = 0;
  // Replacing "a" by "ba" in "a" matches again at each following position; the text grows to the
  // limit and ends as 255 letters b.
  while (text.size() > i) {
    ++i;
    if (text.compare(i - 1, pattern.size(), pattern) == 0) {
      text = text.substr(0, i - 1) + std::string(replacement) + text.substr(i - 1 + pattern.size());
      Cut(text);
    }
  }
}

bool FileExists(std::string_view name) {
  return CanOpenForReading(name);
}

void AlarmChime() {
  // The key test comes once per cycle, so a key pressed during a cycle takes effect when its 200
  // ms are over.
  for (int cycle = 0; cycle < 5 && !KeyPressed(); ++cycle) {
    TheConsole().Sound(500);
    Delay(100);
    TheConsole().Sound(1000);
    Delay(100);
  }
  TheConsole().NoSound();
}

// Columns and row count from the screen's corner, not the output window's. A first beyond last
// gives an empty string.
std::string ScreenText(int first, int last, int row) {
  std::string text;
  for (int col = first; col <= last && text.size() < kMaxString; ++col) {
    text.push_back(static_cast<char>(Scr().Get(col, row).ch));
  }
  return text;
}

}  // namespace harbelin
