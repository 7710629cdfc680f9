// ASCII letter case: only A-Z and a-z change, so that CP437 letters above 127 stay as they are
// (DOS file names, the modem's commands, hot letters and the yes/no answers know only ASCII).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harbelin {

constexpr bool IsAsciiLetter(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr uint8_t AsciiUpper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}
constexpr char AsciiUpper(char c) {
  return static_cast<char>(AsciiUpper(static_cast<uint8_t>(c)));
}

inline std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

constexpr bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace harbelin
