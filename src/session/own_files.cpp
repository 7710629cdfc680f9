#include "session/own_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "config/config_record.h"
#include "config/macro_file.h"
#include "config/protocol_file.h"
#include "platform/ascii.h"
#include "platform/dos/dos_files.h"
#include "session/ansi_mode.h"
#include "ui/failure_box.h"
#include "ui/help.h"

namespace harbelin {
namespace {

// The last part of a path.
std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  return text.size() > tail.size() &&
         EqualIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

// Own files that come in kinds rather than one name: the dialing directories and the slots.
bool IsOwnKind(std::string_view base) {
  if (EndsWithIgnoringCase(base, ".DIR")) return true;
  return base.size() == 8 && EqualIgnoringCase(base.substr(0, 3), "FSE") &&
         IsAsciiLetter(base[3]) && EqualIgnoringCase(base.substr(4), ".DAT");
}

// Whether the name is one of those kinds in the working directory: by its own last part (also
// when no such file exists yet), or, for an existing file reached under another name (a link),
// by a file of the working directory that it is.
bool IsOwnKindHere(std::string_view name) {
  const std::string base(BaseName(ResolveFileName(name)));
  if (IsOwnKind(base) && SameFile(name, base)) return true;
  struct stat st;
  if (stat(std::string(name).c_str(), &st) != 0) return false;
  DIR* listing = opendir(".");
  if (listing == nullptr) return false;
  bool own = false;
  while (dirent* entry = readdir(listing)) {
    if (IsOwnKind(entry->d_name) && SameFile(name, entry->d_name)) {
      own = true;
      break;
    }
  }
  closedir(listing);
  return own;
}

}  // namespace

std::string SlotFileName(char letter) {
  return std::string("FSE") + letter + ".DAT";
}

bool IsOwnDataFile(std::string_view name) {
  const std::string_view own[] = {
      kConfigFileName, DirectoryFileName.view(), kMacroFileName,  kProtocolFileName, kLogFileName,
      kHelpFileName,   kAnsiModeFileName,        kBorderFileName, kQuoteFileName};
  for (std::string_view file : own) {
    if (SameFile(name, file)) return true;
  }
  return IsOwnKindHere(name);
}

std::string WhyNotWritable(std::string_view name) {
  if (IsOwnDataFile(name)) return "That is one of Harbelin's own files.";
  struct stat st;
  if (stat(ResolveFileName(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return "That is a directory.";
  }
  return {};
}

bool MayWriteUserFile(std::string_view what, std::string_view name) {
  const std::string why = WhyNotWritable(name);
  if (why.empty()) return true;
  ShowFailure(Config().DialogColor, std::string(what) + std::string(name), why);
  return false;
}

}  // namespace harbelin
