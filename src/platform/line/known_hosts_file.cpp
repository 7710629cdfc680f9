/*
 * Adds a line to a file of trusted boards by reading it all, appending in memory and writing the
 * whole back, which is why an unreadable file must stop it.
 */
#include "platform/line/known_hosts_file.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/dos/dos_files.h"

namespace harbelin {

bool AppendKnownHost(const std::string& file, const std::string& line, std::string* why) {
  std::string text;
  if (std::ifstream in(file, std::ios::binary); in) {
    std::ostringstream old;
    old << in.rdbuf();
    text = old.str();
  } else if (access(file.c_str(), F_OK) == 0) {
    *why = "it cannot be read";
    return false;
  }
  // Otherwise the new line would run on from an old last line that lacks its newline.
  if (!text.empty() && text.back() != '\n') text.push_back('\n');
  text += line;
  if (text.back() != '\n') text.push_back('\n');
  const DosStatus status = TryWriteWholeFile(
      file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, Privacy::kOwnerOnly);
  if (!status.ok()) *why = status.reason();
  return status.ok();
}

std::string KnownHostsName(const std::string& file) {
  return file.starts_with("./") ? file.substr(2) : file;
}

}  // namespace harbelin
