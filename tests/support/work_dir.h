// The working directory of a test that reads and writes files: a fresh empty directory of its
// own, entered for the test's life, and the helpers that read and write a whole file at once.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace harbelin {

// Makes a new empty directory under the system's temporary directory, with a name no other test
// program running at the same time can get, and changes into it. On destruction it changes back
// to the directory that was current before and removes the new one with all that is in it.
// Throws std::filesystem::filesystem_error when the directory cannot be made or entered; then
// the current directory stays unchanged.
class ScopedWorkDir {
 public:
  ScopedWorkDir();
  ~ScopedWorkDir();
  ScopedWorkDir(const ScopedWorkDir&) = delete;
  ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

  // The directory's absolute path as the system reports it from inside (links resolved), so
  // that it compares equal to what getcwd returns there.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_, path_;
};

// Returns every byte of the file, or an empty string when it does not exist or cannot be read.
std::string ReadWholeFile(const std::filesystem::path& name);

// Creates the file, or empties an existing one, and writes exactly these bytes into it.
void WriteWholeFile(const std::filesystem::path& name, std::string_view bytes);

// A file held open from now on, as another program reading it would hold it. A file replaced
// by a rename leaves the held one as it was; one written in place shows the new bytes here.
class HeldOpen {
 public:
  explicit HeldOpen(const std::filesystem::path& name) : in_(name, std::ios::binary) {}
  // Every byte of the held file, from its start.
  std::string Bytes();

 private:
  std::ifstream in_;
};

}  // namespace harbelin
