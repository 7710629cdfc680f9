#include "support/work_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace harbelin {

namespace fs = std::filesystem;

ScopedWorkDir::ScopedWorkDir() : old_(fs::current_path()) {
  std::string name = (fs::temp_directory_path() / "harbelin-test-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) {
    throw fs::filesystem_error("cannot make a test directory", name,
                               std::error_code(errno, std::generic_category()));
  }
  try {
    fs::current_path(name);
  } catch (...) {
    std::error_code ignored;
    fs::remove(name, ignored);
    throw;
  }
  path_ = fs::current_path();
}

ScopedWorkDir::~ScopedWorkDir() {
  // A destructor must not throw: a directory that cannot be left or removed is left behind.
  std::error_code ignored;
  fs::current_path(old_, ignored);
  fs::remove_all(path_, ignored);
}

std::string ReadWholeFile(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  // A read that fails midway (a /proc file whose process has just ended) throws from the
  // stream buffer, whatever the stream's exception mask says.
  try {
    return {std::istreambuf_iterator<char>(in), {}};
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

std::string HeldOpen::Bytes() {
  in_.clear();
  in_.seekg(0);
  return {std::istreambuf_iterator<char>(in_), {}};
}

void WriteWholeFile(const fs::path& name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

}  // namespace harbelin
