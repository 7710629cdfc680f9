/*
 * Turns dialled text into a host, a port, a kind of call and a user. ResolveDialed sorts the text
 * first: a phone number is looked up by its digits in the hosts file, and what stands there goes
 * through the same ParseDialTarget as a target dialled directly. The parser peels the text from
 * the front, first the kind's prefix, then the user, then host and port, and checks each piece
 * before storing it.
 */
#include "platform/line/dial_target.h"

#include <arpa/inet.h>
#include <strings.h>

#include <fstream>
#include <sstream>

#include "platform/ascii.h"
#include "platform/dos/dos_files.h"
#include "platform/text_lines.h"

namespace harbelin {
namespace {

constexpr std::string_view kHostsFile = "harbelin.hosts";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Letters, digits, '-', '_' and '.', or for an address in brackets also ':'.
bool IsHostName(std::string_view host, bool bracketed) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const bool ok = IsAsciiLetter(static_cast<uint8_t>(c)) || IsDigit(c) || c == '-' || c == '_' ||
                    c == '.' || (bracketed && c == ':');
    if (!ok) return false;
  }
  return true;
}

bool IsPort(std::string_view port) {
  // At most five digits keep the sum below at 99999 or less, so it cannot overflow. Leading zeros
  // pass: "00023" counts as 23 but is kept as written.
  if (port.empty() || port.size() > 5) return false;
  int value = 0;
  for (char c : port) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

// Login names as systems make them; nothing that could read as another part of the target.
bool IsUserName(std::string_view user) {
  if (user.empty() || user.size() > 64) return false;
  for (char c : user) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// Takes the prefix (in any letter case) off the front of text; true when it was there.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
  // Text must follow the prefix. A bare "ssh:" is therefore not taken as one; it goes on as host
  // "ssh" with an empty port and is refused there.
  if (text.size() <= prefix.size() || strncasecmp(text.data(), prefix.data(), prefix.size()) != 0)
    return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::string DigitsOf(std::string_view s) {
  std::string digits;
  for (char c : s) {
    if (IsDigit(c)) digits.push_back(c);
  }
  return digits;
}

}  // namespace

std::string DefaultPort(DialKind kind) {
  switch (kind) {
    case DialKind::kSsh:
      return "22";
    case DialKind::kRlogin:
      return "513";
    case DialKind::kTelnets:
      return "992";
    default:
      return "23";
  }
}

std::optional<DialTarget> ParseDialTarget(std::string_view text) {
  text = Trim(text);
  DialTarget target;
  if (TakePrefix(text, "raw:")) {
    target.kind = DialKind::kRaw;
  } else if (TakePrefix(text, "ssh:")) {
    target.kind = DialKind::kSsh;
  } else if (TakePrefix(text, "rlogin:")) {
    target.kind = DialKind::kRlogin;
  } else if (TakePrefix(text, "telnets:")) {
    target.kind = DialKind::kTelnets;
  }
  // For the other kinds an '@' stays in the text and makes it invalid, since neither a host name
  // nor a port may hold one.
  if (target.kind == DialKind::kSsh || target.kind == DialKind::kRlogin) {
    if (const size_t at = text.find('@'); at != std::string_view::npos) {
      if (!IsUserName(text.substr(0, at))) return std::nullopt;
      target.user = std::string(text.substr(0, at));
      text.remove_prefix(at + 1);
    }
  }
  std::string_view host = text, port;
  bool bracketed = false;
  // Brackets keep an address's own colons apart from the one before the port: "[::1]:2323" gives
  // host "::1" and port "2323".
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (port.empty()) return std::nullopt;
    }
    bracketed = true;
  } else if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    // Splitting at the last colon makes a bare "::1" into host ":" and port "1"; IsHostName then
    // refuses it, as colons need brackets.
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (port.empty()) return std::nullopt;
  }
  // Plain TCP has no standard port to fall back on.
  if (target.kind == DialKind::kRaw && port.empty()) return std::nullopt;
  if (!IsHostName(host, bracketed) || (!port.empty() && !IsPort(port))) return std::nullopt;
  target.host = std::string(host);
  // An SSH call leaves what the target does not name to the user's ssh configuration.
  if (!port.empty() || target.kind != DialKind::kSsh) {
    target.port = !port.empty() ? std::string(port) : DefaultPort(target.kind);
  }
  return target;
}

bool IsPhoneNumber(std::string_view dialed) {
  dialed = Trim(dialed);
  in_addr ignored{};
  const std::string text(dialed);
  if (inet_pton(AF_INET, text.c_str(), &ignored) == 1) return false;
  bool digit = false;
  for (char c : dialed) {
    if (IsDigit(c)) {
      digit = true;
    } else if (std::string_view(" -()./+*#,").find(c) == std::string_view::npos) {
      return false;
    }
  }
  return digit;
}

std::optional<std::string> FindInHosts(std::string_view number, std::string_view hosts_text) {
  number = Trim(number);
  // Without this, "*70,555-1234" would be looked up as 705551234 instead of 5551234.
  if (number.substr(0, 3) == "*70") number.remove_prefix(3);
  const std::string wanted = DigitsOf(number);
  // No digits would equal any line whose front part has none either.
  if (wanted.empty()) return std::nullopt;
  std::string_view raw;
  for (TextLines lines(hosts_text); lines.Next(raw);) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    // The last word is the target and all before it the number, so numbers may hold blanks: "555
    // 1234 myhost:2323" is found as 5551234. A line of one word is skipped.
    const size_t space = line.find_last_of(" \t");
    if (space == std::string_view::npos) continue;
    if (DigitsOf(line.substr(0, space)) == wanted) return std::string(Trim(line.substr(space)));
  }
  return std::nullopt;
}

std::optional<DialTarget> ResolveDialed(std::string_view dialed, const std::string& dir) {
  if (!IsPhoneNumber(dialed)) return ParseDialTarget(dialed);
  std::ifstream file(ResolveFileName(dir + "/" + std::string(kHostsFile)), std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  const std::optional<std::string> host = FindInHosts(dialed, text.str());
  if (!host) return std::nullopt;
  // Parsed directly rather than resolved again, so one entry of the hosts file cannot point to
  // another.
  return ParseDialTarget(*host);
}

}  // namespace harbelin
