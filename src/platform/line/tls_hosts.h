// The certificates of TLS boards trusted on first use, kept in harbelin.tls_hosts: a line a
// board, "host:port fingerprint" ("[address]:port" for an IPv6 address), the fingerprint being
// the SHA-256 of the certificate as pairs of hex digits joined by ':' (as `openssl x509
// -fingerprint -sha256` prints it; compared without regard to letter case). Blank lines and
// lines that begin with '#' are ignored; a board may have more than one line. Host names are
// compared without regard to letter case too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace harbelin {

// The file in directory dir, its name matched without regard to letter case.
std::string TlsHostsFile(const std::string& dir);

// How the file names a board: "host:port", "[address]:port" for an IPv6 address.
std::string TlsHostName(const std::string& host, const std::string& port);

// "AB:CD:..." of a digest's bytes.
std::string Fingerprint(const uint8_t* digest, size_t size);

enum class CertificateTrust {
  kKnown,    // a line of the board holds the fingerprint
  kNew,      // no line names the board
  kChanged,  // the board's lines hold other fingerprints only
};
CertificateTrust LookUpCertificate(std::string_view hosts_text, std::string_view name,
                                   std::string_view fingerprint);

// The line that trusts the fingerprint for the board.
std::string TlsHostsLine(const std::string& name, const std::string& fingerprint);

}  // namespace harbelin
