/*
 * Formats and searches the text that records which certificate belongs to which board. TlsHostName
 * and Fingerprint build the two fields, TlsHostsLine joins them with a space, and
 * LookUpCertificate splits lines at the first blank to compare them again. Nothing here reads or
 * writes the file itself.
 */
#include "platform/line/tls_hosts.h"

#include "platform/ascii.h"
#include "platform/dos/dos_files.h"
#include "platform/text_lines.h"

namespace harbelin {

std::string TlsHostsFile(const std::string& dir) {
  return ResolveFileName(dir + "/harbelin.tls_hosts");
}

std::string TlsHostName(const std::string& host, const std::string& port) {
  // A colon marks an IPv6 address; the brackets keep its colons apart from the one before the
  // port.
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + port;
}

std::string Fingerprint(const uint8_t* digest, size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) text.push_back(':');
    // High half first: 0x4F gives "4F".
    text.push_back(kDigits[digest[i] >> 4]);
    text.push_back(kDigits[digest[i] & 15]);
  }
  return text;
}

CertificateTrust LookUpCertificate(std::string_view hosts_text, std::string_view name,
                                   std::string_view fingerprint) {
  CertificateTrust trust = CertificateTrust::kNew;
  std::string_view raw;
  for (TextLines lines(hosts_text); lines.Next(raw);) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const size_t space = line.find_first_of(" \t");
    if (space == std::string_view::npos || !EqualIgnoringCase(line.substr(0, space), name))
      continue;
    if (EqualIgnoringCase(Trim(line.substr(space)), fingerprint)) return CertificateTrust::kKnown;
    // The search goes on, since a later line of the same board may still match.
    trust = CertificateTrust::kChanged;
  }
  return trust;
}

std::string TlsHostsLine(const std::string& name, const std::string& fingerprint) {
  return name + " " + fingerprint;
}

}  // namespace harbelin
