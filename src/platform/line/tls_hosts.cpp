#include "platform/line/tls_hosts.h"

#include "platform/ascii.h"
#include "platform/dos/dos_files.h"

namespace harbelin {
namespace {

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string TlsHostsFile(const std::string& dir) {
  return ResolveFileName(dir + "/harbelin.tls_hosts");
}

std::string TlsHostName(const std::string& host, const std::string& port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + port;
}

std::string Fingerprint(const uint8_t* digest, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) text.push_back(':');
    text.push_back(kDigits[digest[i] >> 4]);
    text.push_back(kDigits[digest[i] & 15]);
  }
  return text;
}

CertificateTrust LookUpCertificate(std::string_view hosts_text, std::string_view name,
                                   std::string_view fingerprint) {
  CertificateTrust trust = CertificateTrust::kNew;
  size_t pos = 0;
  while (pos < hosts_text.size()) {
    size_t end = hosts_text.find('\n', pos);
    if (end == std::string_view::npos) end = hosts_text.size();
    const std::string_view line = Trim(hosts_text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos || !EqualIgnoringCase(line.substr(0, space), name))
      continue;
    if (EqualIgnoringCase(Trim(line.substr(space)), fingerprint)) return CertificateTrust::kKnown;
    trust = CertificateTrust::kChanged;
  }
  return trust;
}

std::string TlsHostsLine(const std::string& name, const std::string& fingerprint) {
  return name + " " + fingerprint;
}

}  // namespace harbelin
