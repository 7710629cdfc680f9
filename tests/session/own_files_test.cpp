/*
 * Checks which names count as Harbelin's own data files and what reason is given against writing
 * to one. A small tree of files, folders and symbolic links is built first, then a table of names
 * is put to both IsOwnDataFile and WhyNotWritable, which must agree. Directories come last, since
 * they are refused for a different reason.
 */
#include "session/own_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/config_record.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

// Every own file is found by any spelling, path or link, existing or not; names only like them,
// or in another folder, are the user's.
TEST(OwnFilesTest, OwnFilesAreFoundByAnySpellingPathOrLink) {
  ScopedWorkDir work_dir;
  fs::create_directories("sub/books");
  WriteWholeFile("FSEA.DAT", "card");
  WriteWholeFile("Other.DIR", "");
  WriteWholeFile("sub/other.dir", "");
  // Link targets resolve from the link's own folder, hence the leading ../ here.
  fs::create_symlink("../FSEA.DAT", "sub/notes.txt");
  fs::create_symlink("../Other.DIR", "sub/phones");
  // The configured phone book counts as own even in a subfolder and before it exists, while x.dir
  // beside it does not.
  DirectoryFileName = "sub/books/calls.DIR";
  const struct {
    const char* name;
    bool own;
  } cases[] = {
      {"harbelin.cnf", true},     {"./HARBELIN.MAC", true},
      {"Harbelin.Log", true},     {"borders.dat", true},
      {"quote.QQQ", true},        {"fsea.dat", true},
      {"FSEz.dat", true},         {"sub/../FseQ.DAT", true},
      {"FSE1.DAT", false},        {"FSEAB.DAT", false},
      {"other.dir", true},        {"NEW.dir", true},
      {"sub/other.dir", false},   {"sub/books/CALLS.dir", true},
      {"sub/books/x.dir", false}, {"sub/notes.txt", true},
      {"sub/phones", true},       {"sub/borders.dat", false},
      {"harbelin.txt", false},    {"dir", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsOwnDataFile(c.name), c.own);
    EXPECT_EQ(WhyNotWritable(c.name), c.own ? "That is one of Harbelin's own files." : "");
  }
  EXPECT_EQ(WhyNotWritable("sub"), "That is a directory.");
  EXPECT_EQ(WhyNotWritable("SUB"), "That is a directory.");
}

}  // namespace
}  // namespace harbelin
