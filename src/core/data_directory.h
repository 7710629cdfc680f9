// Where the program keeps its files. As ever, the directory it was started from; but started
// from the home directory itself, with no harbelin.cnf there, $XDG_DATA_HOME/harbelin
// (~/.local/share/harbelin), so that nothing lands in the home directory. --dir or HARBELIN_DIR
// names the directory outright.
#pragma once

#include <optional>
#include <string>

namespace harbelin {

struct DataDirectory {
  std::string path;     // empty: the current directory
  bool create = false;  // it is made on entering it (mode 0700, with the directories above it)
  std::string error;    // why no directory can be used ("cannot use the directory x: ..."); when
                        // set, nothing else holds
};

// Decides, writing nothing. named is the directory of --dir, which wins over HARBELIN_DIR; a
// named directory must exist and be one the program can read and write.
DataDirectory ChooseDataDirectory(const std::optional<std::string>& named);

// Makes the directory when it is to be made and changes into it. Returns "" on success, else
// what failed in words; the current directory then stays as it was.
std::string EnterDataDirectory(const DataDirectory& directory);

}  // namespace harbelin
