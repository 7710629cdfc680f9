// harbelin --import and --export as a user runs them: the real program, no terminal, the files
// in the directory of --dir and the list named from where it was started.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/work_dir.h"

namespace harbelin {
namespace {

struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs harbelin with the arguments (single-quoted words) with no terminal at all.
Outcome RunHarbelin(const std::string& args) {
  const std::string command =
      std::string("'") + HARBELIN_PATH + "' " + args + " </dev/null >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  Outcome outcome;
  if (WIFEXITED(status)) outcome.code = WEXITSTATUS(status);
  outcome.out = ReadWholeFile("out.txt");
  outcome.err = ReadWholeFile("err.txt");
  return outcome;
}

TEST(BoardImportProcessTest, ImportsIntoTheDataDirectoryAndExportsBack) {
  ScopedWorkDir dir;
  std::filesystem::create_directory("data");
  WriteWholeFile("boards.csv",
                 "name,host,port,type,user,password\n"
                 "One,one.example.org,,telnet,,\n"
                 "\"Broken,line\n");
  const Outcome imported = RunHarbelin("--dir data --import boards.csv --into club");
  EXPECT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(imported.out, "Added 1 boards to club.DIR; skipped 1.\n");
  EXPECT_NE(imported.err.find("boards.csv:3: skipped:"), std::string::npos) << imported.err;
  EXPECT_TRUE(std::filesystem::exists("data/club.DIR"));
  EXPECT_FALSE(std::filesystem::exists("club.DIR"));

  const Outcome exported = RunHarbelin("--dir=data --export=back.csv --into=CLUB.dir");
  EXPECT_EQ(exported.code, 0) << exported.err;
  EXPECT_EQ(ReadWholeFile("back.csv"),
            "name,host,port,type,user,password\nOne,one.example.org,,telnet,,\n");
}

TEST(BoardImportProcessTest, FailuresAndBadCommandLines) {
  ScopedWorkDir dir;
  EXPECT_EQ(RunHarbelin("--import missing.lst").code, 1);
  EXPECT_FALSE(std::filesystem::exists("harbelin.DIR"));
  EXPECT_EQ(RunHarbelin("--import").code, 2);
  EXPECT_EQ(RunHarbelin("--import a.csv --export b.csv").code, 2);
  EXPECT_EQ(RunHarbelin("--into club").code, 2);
  EXPECT_EQ(RunHarbelin("--import a.csv /V").code, 2);
  const Outcome help = RunHarbelin("--help");
  EXPECT_NE(help.out.find("--import FILE"), std::string::npos);
  EXPECT_NE(help.out.find("--into NAME"), std::string::npos);
}

}  // namespace
}  // namespace harbelin
