#include "core/data_directory.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config/config_record.h"
#include "platform/dos/dos_files.h"

namespace harbelin {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeDirectory() {
  std::string home = Variable("HOME");
  if (!home.empty()) return home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// The same directory, whatever links or spellings lead there.
bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat st_a, st_b;
  return stat(a.c_str(), &st_a) == 0 && stat(b.c_str(), &st_b) == 0 && st_a.st_dev == st_b.st_dev &&
         st_a.st_ino == st_b.st_ino;
}

// "" when the program can keep its files in path, else why it cannot.
std::string Unusable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? "it does not exist" : std::strerror(errno);
  }
  if (!S_ISDIR(st.st_mode)) return "it is not a directory";
  if (access(path.c_str(), R_OK | W_OK | X_OK) != 0) return std::strerror(errno);
  return "";
}

std::string Refusal(const std::string& path, const std::string& why) {
  return "cannot use the directory " + path + ": " + why;
}

// The directory, or why it cannot be used.
DataDirectory Checked(const std::string& path) {
  DataDirectory directory;
  if (const std::string why = Unusable(path); why.empty()) {
    directory.path = path;
  } else {
    directory.error = Refusal(path, why);
  }
  return directory;
}

}  // namespace

DataDirectory ChooseDataDirectory(const std::optional<std::string>& named) {
  const std::string outright = named ? *named : Variable("HARBELIN_DIR");
  if (!outright.empty()) return Checked(outright);
  // A harbelin.cnf in the home directory is where an earlier installation lives: it stays.
  const std::string home = HomeDirectory();
  struct stat st;
  if (home.empty() || !SameDirectory(".", home) ||
      lstat(ResolveFileName(kConfigFileName).c_str(), &st) == 0) {
    return {};
  }
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules say.
  std::string base = Variable("XDG_DATA_HOME");
  if (!base.starts_with('/')) base = home + "/.local/share";
  const std::string path = base + "/harbelin";
  if (stat(path.c_str(), &st) == 0 || errno != ENOENT) return Checked(path);
  DataDirectory made;
  made.path = path;
  made.create = true;
  return made;
}

std::string EnterDataDirectory(const DataDirectory& directory) {
  const std::string& path = directory.path;
  if (path.empty()) return "";
  if (directory.create) {
    // Every directory missing on the way is its owner's alone: the files hold passwords.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
      const std::string part = path.substr(0, slash);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot make the directory " + part + ": " + std::strerror(errno);
      }
      if (slash == std::string::npos) break;
    }
  }
  if (chdir(path.c_str()) != 0) return Refusal(path, std::strerror(errno));
  return "";
}

}  // namespace harbelin
