// The files in which the built-in modem keeps the boards it was told to trust, a line each
// (harbelin.known_hosts for SSH host keys, harbelin.tls_hosts for TLS certificates).
#pragma once

#include <string>

namespace harbelin {

// The file with one line more, written whole or not at all and readable by its owner only.
// False with *why when it fails; a file that exists but cannot be read is left alone rather
// than replaced by the one line.
bool AppendKnownHost(const std::string& file, const std::string& line, std::string* why);

// The file's name as a notice shows it: without a leading "./".
std::string KnownHostsName(const std::string& file);

}  // namespace harbelin
