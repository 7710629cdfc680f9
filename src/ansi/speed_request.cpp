#include "ansi/speed_request.h"

#include <array>

namespace harbelin {
namespace {

// The VT500's table of Ps2, in bits a second.
constexpr std::array<uint32_t, 12> kSpeeds = {0,    300,   600,   1200,  2400,  4800,
                                              9600, 19200, 38400, 57600, 76800, 115200};

// A decimal parameter up to the next ";" or the end; an empty one is 0. Nothing when a byte that
// is no digit comes first, or when it grows past any value the table has.
std::optional<uint32_t> Parameter(std::string_view& text) {
  uint32_t value = 0;
  while (!text.empty() && text.front() != ';') {
    const char c = text.front();
    if (c < '0' || c > '9' || value > 1000) return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    text.remove_prefix(1);
  }
  return value;
}

}  // namespace

std::optional<uint32_t> RequestedSpeed(std::string_view text) {
  if (!text.starts_with('[') || !text.ends_with("*r")) return std::nullopt;
  text = text.substr(1, text.size() - 3);
  const std::optional<uint32_t> direction = Parameter(text);
  if (!direction || *direction > 1) return std::nullopt;
  if (text.empty()) return kSpeeds[0];
  text.remove_prefix(1);  // the ";"
  const std::optional<uint32_t> code = Parameter(text);
  if (!code || !text.empty() || *code >= kSpeeds.size()) return std::nullopt;
  return kSpeeds[*code];
}

}  // namespace harbelin
