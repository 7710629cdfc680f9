// What the built-in modem connects to when a number is dialled: "host", "host:port",
// "[v6 address]:port" (telnet, port 23 unless given), "raw:host:port" (plain TCP),
// "ssh:[user@]host[:port]" (SSH; the user and port not given come from the user's ssh
// configuration, else are "bbs" and 22: ssh_user_config.h),
// "rlogin:[user@]host[:port]" (RLogin, the local login name and port 513 unless given) or
// "telnets:host[:port]" (telnet over TLS, port 992 unless given). A number
// that is no host name is looked up in the hosts file, harbelin.hosts in the current directory,
// whose lines read "number target" with any of these targets; the punctuation of numbers is ignored
// there, and lines that begin with '#' or ';' are comments.
//
// The text dialled only ever becomes a host name and a port for the resolver; it is never given
// to a shell or used as a path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace harbelin {

// How a call speaks to its board.
enum class DialKind { kTelnet, kRaw, kSsh, kRlogin, kTelnets };

struct DialTarget {
  std::string host;  // a host name or an address, without brackets
  std::string port;  // decimal, 1 to 65535; empty for an SSH target that names none
  DialKind kind = DialKind::kTelnet;
  std::string user;  // the login name an SSH or RLogin target names; empty when it names none
  bool operator==(const DialTarget&) const = default;
};

// The login name of an SSH board dialled without one: what boards that let anyone in accept.
inline constexpr std::string_view kDefaultSshUser = "bbs";

// Parses a host with an optional port, "raw:host:port", "ssh:[user@]host[:port]",
// "rlogin:[user@]host[:port]" or "telnets:host[:port]". Returns
// nullopt when the text is no valid target (empty host, characters no host name has, a port
// outside 1 to 65535, a user name of other characters than letters, digits, '.', '_' and '-').
std::optional<DialTarget> ParseDialTarget(std::string_view text);

// True when the text dialled is a telephone number (digits, at least one, with the punctuation
// of numbers: blanks - ( ) . / + * # ,) rather than a host; a dotted IPv4 address is a host.
bool IsPhoneNumber(std::string_view dialed);

// Finds the number in the text of a hosts file, comparing digits only (a leading "*70", which
// turns call waiting off, is not part of the number). Returns the host part of the first line
// that matches.
std::optional<std::string> FindInHosts(std::string_view number, std::string_view hosts_text);

// Resolves what was dialled: a phone number through the hosts file in directory dir (its name
// matched without regard to letter case), anything else as a target itself. Returns nullopt when
// there is no such number or no valid target.
std::optional<DialTarget> ResolveDialed(std::string_view dialed, const std::string& dir);

// The port a kind is called on when the target names none: 22 for SSH, 513 for RLogin, 992 for
// telnet over TLS, 23 else.
std::string DefaultPort(DialKind kind);

}  // namespace harbelin
