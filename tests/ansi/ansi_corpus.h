// The ANSI art corpus: real art and board screens kept beside the project (not in it), for the
// corpus tests and the benchmark. HARBELIN_ANSI_CORPUS in the environment names its folder,
// else the build's cache variable of that name does; where it is absent the tests skip.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace harbelin {

inline std::filesystem::path CorpusDir() {
  const char* env = std::getenv("HARBELIN_ANSI_CORPUS");
  return env != nullptr && *env != '\0' ? std::filesystem::path(env)
                                        : std::filesystem::path(HARBELIN_ANSI_CORPUS_DIR);
}

// Every art file, in name order: the files of the corpus's sub-folders (the two at its top are
// notes about it). None when the corpus is absent.
inline std::vector<std::filesystem::path> CorpusFiles() {
  namespace fs = std::filesystem;
  const fs::path dir = CorpusDir();
  std::vector<fs::path> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_regular_file() && it->path().parent_path() != dir) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string ReadCorpusFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace harbelin
