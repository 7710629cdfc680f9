/*
 * Runs the console without a terminal or a real clock: keys come from a queue, and time moves only
 * when a wait times out, a delay is asked for or a test advances it. A wait first runs on_wait,
 * then looks for keys and line activity, and only then lets its time pass. Where a wait without
 * limit would hang, it throws KeysExhausted.
 */
#include "platform/console/memory_console.h"

#include <poll.h>

#include <ctime>

#include "platform/console/key_decoder.h"
#include "platform/wake.h"

namespace harbelin {

MemoryConsole::MemoryConsole() = default;

void MemoryConsole::Type(std::string_view text) {
  for (char c : text) keys_.push_back(static_cast<uint8_t>(c));
}

void MemoryConsole::Key(uint8_t character) {
  keys_.push_back(character);
}

void MemoryConsole::Extended(uint8_t scan_code) {
  keys_.push_back(0);
  keys_.push_back(scan_code);
}

void MemoryConsole::SetTime(DateTime time) {
  base_ = time;
  // The given time belongs to monotonic 0, so the count restarts; otherwise Now would add the time
  // already passed.
  now_ms_ = 0;
}

std::string MemoryConsole::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= Screen::kColumns; ++col) {
    text.push_back(static_cast<char>(screen_.Get(col, row).ch));
  }
  return text;
}

uint8_t MemoryConsole::ReadKey() {
  if (keys_.empty()) throw KeysExhausted();
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

WaitResult MemoryConsole::Wait(int timeout_ms) {
  // Runs before the checks, so that a key or line byte it supplies ends this same wait.
  if (on_wait) on_wait();
  if (!keys_.empty()) return WaitResult::kKey;
  pollfd pfd{LineActivityFd(), POLLIN, 0};
  if (poll(&pfd, 1, 0) > 0) return WaitResult::kLine;
  if (timeout_ms < 0) throw KeysExhausted();
  now_ms_ += timeout_ms;
  return WaitResult::kTimeout;
}

WaitResult MemoryConsole::WaitLine(int timeout_ms) {
  // Only keys that on_wait adds end this wait; those already queued do not, unlike in Wait.
  const size_t waiting = keys_.size();
  if (on_wait) on_wait();
  if (keys_.size() > waiting) return WaitResult::kKey;
  pollfd pfd{LineActivityFd(), POLLIN, 0};
  if (poll(&pfd, 1, line_wait_ms) > 0) return WaitResult::kLine;
  if (timeout_ms < 0) throw KeysExhausted();
  // The clock moves by the time asked for, however long the poll above really took.
  now_ms_ += timeout_ms;
  return WaitResult::kTimeout;
}

StopKey MemoryConsole::TakeStopKey(std::span<const uint8_t> commands, bool take_commands) {
  // The qualified name reaches the free function; unqualified, the call would find this method
  // again.
  return harbelin::TakeStopKey(keys_, commands, take_commands);
}

void MemoryConsole::Delay(unsigned ms) {
  delayed_ms += ms;
  now_ms_ += ms;
}

DateTime MemoryConsole::Now() {
  std::tm tm{};
  tm.tm_year = base_.year - 1900;
  tm.tm_mon = base_.month - 1;
  tm.tm_mday = base_.day;
  tm.tm_hour = base_.hour;
  tm.tm_min = base_.minute;
  // The seconds may pass 59: 9:05:03 and 60000 ms give second 63, which timegm turns into 9:06:03.
  tm.tm_sec = base_.second + static_cast<int>(now_ms_ / 1000);
  timegm(&tm);  // normalises the fields
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace harbelin
