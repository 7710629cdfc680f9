// The text files of lines the program reads itself (harbelin.hosts, harbelin.tls_hosts,
// harbelin.passwords, board lists): lines cut at LF, and blanks cut from both ends.
#pragma once

#include <string_view>

namespace harbelin {

// The text without the blanks (spaces, tabs, CR, LF) at either end.
constexpr std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The lines of a text in turn: for (TextLines lines(text); lines.Next(line);) ...
class TextLines {
 public:
  explicit constexpr TextLines(std::string_view text) : rest_(text) {}
  // The next line without its LF (a CR before it stays), the last one also without an LF;
  // false once the text is used up.
  constexpr bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    const size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return true;
  }

 private:
  std::string_view rest_;
};

}  // namespace harbelin
