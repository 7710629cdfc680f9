#include "session/terminal_state.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "config/dial_entry.h"

namespace harbelin {

TerminalState TheTerminal;

namespace {

// RecentText as a ring, so that the receive step costs a copy of what it takes; the 80-byte string
// is made only when someone reads it.
constexpr size_t kRecent = 80;
std::array<char, kRecent> recent;
size_t recent_next = 0;

}  // namespace

void RememberReceived(std::span<const uint8_t> bytes) {
  if (bytes.size() == 1) {  // a control byte or an ESC: the text path takes them one at a time
    recent[recent_next] = static_cast<char>(bytes[0]);
    recent_next = recent_next + 1 == kRecent ? 0 : recent_next + 1;
    return;
  }
  if (bytes.empty()) return;
  // Only the last kRecent bytes stay; they go in at most two pieces around the ring's end.
  if (bytes.size() > kRecent) bytes = bytes.last(kRecent);
  const size_t first = std::min(bytes.size(), kRecent - recent_next);
  std::memcpy(recent.data() + recent_next, bytes.data(), first);
  std::memcpy(recent.data(), bytes.data() + first, bytes.size() - first);
  recent_next = (recent_next + bytes.size()) % kRecent;
}

void ReplaceRecent(size_t position, char c) {
  recent[(recent_next + position - 1) % kRecent] = c;
}

std::string RecentText() {
  std::string text(kRecent, ' ');
  for (size_t i = 0; i < kRecent; ++i) text[i] = recent[(recent_next + i) % kRecent];
  return text;
}

void ResetTerminalState() {
  std::string start_directory = TheTerminal.StartDirectory;
  TheTerminal = TerminalState{};
  TheTerminal.StartDirectory = start_directory;
  recent.fill(' ');
  recent_next = 0;
  CurrentEntry = EmptyEntry();
  CurrentRecord = kNoRecord;
}

}  // namespace harbelin
