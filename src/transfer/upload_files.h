// What the upload prompt's file specification names: the files themselves, with wildcards
// expanded by this program (no shell sees the text).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace harbelin {

struct UploadFiles {
  std::vector<std::string> names;  // each file once, in the order given, wildcards sorted
  std::string missing;             // the part that names no file ("" when all were found)
};

// What the user typed at "Filespec:" is that one file when it names an existing file as it stands
// (blanks and all).
// Otherwise it is names separated by blanks, each an existing file or a pattern whose last
// component holds * ? or [...] and matches files of its directory without regard to letter case
// (not those whose names begin with a dot, nor directories). Names as they are found on disk
// (ResolveFileName). The first part that names no file stops the expansion and is returned.
UploadFiles ExpandUploadSpec(std::string_view spec);

}  // namespace harbelin
