/*
 * Turns the text typed at the upload prompt into a list of files. The whole text is tried as one
 * file name first; failing that, it is cut at blanks, and each word is looked up directly or
 * matched against its directory. Names gathered before a failing word stay in the result, so a
 * caller must check the missing part before using them.
 */
#include "transfer/upload_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos/dos_files.h"
#include "ui/text_helpers.h"

namespace harbelin {
namespace {

bool IsPattern(std::string_view word) {
  return word.find_first_of("*?[") != std::string_view::npos;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The regular files that a pattern's last component matches, sorted by name.
std::vector<std::string> Matches(std::string_view pattern) {
  const size_t slash = pattern.rfind('/');
  const std::string name(slash == std::string_view::npos ? pattern : pattern.substr(slash + 1));
  // Without a slash the current directory is searched and the prefix stays empty, so "*.txt" gives
  // "a.txt", not "./a.txt".
  std::string directory = ".", prefix;
  if (slash == 0) {
    directory = prefix = "/";
  } else if (slash != std::string_view::npos) {
    directory = ResolveFileName(pattern.substr(0, slash));
    prefix = directory + "/";
  }
  std::vector<std::string> found;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = readdir(dir)) {
    if (fnmatch(name.c_str(), entry->d_name, FNM_CASEFOLD | FNM_PERIOD) != 0) continue;
    std::string path = prefix + entry->d_name;
    if (IsRegularFile(path)) found.push_back(std::move(path));
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

// The words are views into the text, which must outlive them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while ((at = text.find_first_not_of(' ', at)) != std::string_view::npos) {
    // The last word has no blank after it: npos is cut to the text's size.
    const size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

UploadFiles ExpandUploadSpec(std::string_view spec) {
  UploadFiles files;
  if (FileExists(spec)) {
    files.names.push_back(ResolveFileName(spec));
    return files;
  }
  auto add = [&](std::string name) {
    if (std::find(files.names.begin(), files.names.end(), name) == files.names.end()) {
      files.names.push_back(std::move(name));
    }
  };
  for (std::string_view word : Words(spec)) {
    if (IsPattern(word)) {
      std::vector<std::string> matched = Matches(word);
      if (matched.empty()) files.missing = word;
      for (std::string& name : matched) add(std::move(name));
    } else if (FileExists(word)) {
      add(ResolveFileName(word));
    } else {
      files.missing = word;
    }
    if (!files.missing.empty()) break;
  }
  // Reached with nothing but blanks, which yield no words and so no failure in the loop.
  if (files.names.empty() && files.missing.empty()) files.missing = spec;
  return files;
}

}  // namespace harbelin
