/*
 * Runs the DOS-style calls for changing directory, reading the environment and starting the
 * command interpreter against a real directory and a real shell. The fixture supplies a scratch
 * directory, an in-memory console and COMSPEC=/bin/sh, so the expected commands do not depend on
 * the caller's environment. Where a test needs other values it nests a further ScopedEnv, and the
 * old ones come back in reverse order as the scopes end.
 */
#include "platform/dos/dos_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts the old value back after it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied, since the setenv below may invalidate the pointer getenv returned.
    // A variable that was not set leaves old_ without a value, so the destructor unsets it again
    // instead of making it empty.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // A bare pointer, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

class DosSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { SetConsole(&console_); }
  // Runs before the fixture's members are destroyed, so the console is detached while console_
  // still exists.
  void TearDown() override { SetConsole(nullptr); }

  ScopedWorkDir work_dir_;
  MemoryConsole console_;
  ScopedEnv comspec_{"COMSPEC", "/bin/sh"};
};

TEST_F(DosSystemTest, ChangesDirectoryWithoutRegardToCaseAndFailsAsPathNotFound) {
  fs::create_directory("Download");
  ChangeDirectory("DOWNLOAD");
  EXPECT_EQ(GetCurrentDirectory(), (work_dir_.path() / "Download").string());
  ChangeDirectory("..");
  try {
    ChangeDirectory("nowhere");
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code, 3);
  }
  EXPECT_EQ(GetCurrentDirectory(), work_dir_.path().string());
}

TEST_F(DosSystemTest, EnvironmentIsReadIgnoringCase) {
  ScopedEnv var("HarbelinTestVar", "value");
  EXPECT_EQ(GetEnv("HARBELINTESTVAR"), "value");
  EXPECT_EQ(GetEnv("harbelintestvar"), "value");
  EXPECT_EQ(GetEnv("HarbelinNoSuchVar"), "");
}

TEST_F(DosSystemTest, InterpreterIsComspecElseShellElseBinSh) {
  {
    ScopedEnv comspec("COMSPEC", "/usr/bin/dash");
    EXPECT_EQ(CommandInterpreter(), "/usr/bin/dash");
  }
  ScopedEnv no_comspec("COMSPEC", std::nullopt);
  {
    ScopedEnv shell("SHELL", "/bin/bash");
    EXPECT_EQ(CommandInterpreter(), "/bin/bash");
  }
  ScopedEnv no_shell("SHELL", std::nullopt);
  EXPECT_EQ(CommandInterpreter(), "/bin/sh");
}

TEST_F(DosSystemTest, DosCommandLinesBecomeInterpreterCommands) {
  WriteWholeFile("ZDown.BAT", "true\n");
  WriteWholeFile("run.bat", "true\n");
  // The execute permission decides the form expected below: run.bat is started directly, ZDown.BAT
  // is handed to /bin/sh.
  chmod("run.bat", 0755);
  struct Case {
    std::string line;
    std::vector<std::string> command;
  };
  const Case cases[] = {
      {"", {"/bin/sh"}},
      {" /c echo hi", {"/bin/sh", "-c", "echo hi"}},
      {"/C  ls -l", {"/bin/sh", "-c", "ls -l"}},
      {"/cx", {"/bin/sh", "/cx"}},  // no switch: the words are the interpreter's arguments
      {" /c zdown.bat 2", {"/bin/sh", "-c", "/bin/sh './ZDown.BAT' 2"}},
      {"/c ZDOWN 2", {"/bin/sh", "-c", "/bin/sh './ZDown.BAT' 2"}},  // WORD.BAT
      {"/c RUN.BAT 1 19200 A.TXT", {"/bin/sh", "-c", "'./run.bat' 1 19200 A.TXT"}},
      {"/c sub/zdown.bat", {"/bin/sh", "-c", "sub/zdown.bat"}},  // only the current directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(InterpreterCommand(c.line), c.command);
  }
}

TEST_F(DosSystemTest, RunsABatchFileFoundInAnyCaseAndWaits) {
  WriteWholeFile("send.bat", "printf '%s|' \"$@\" > out.txt\n");
  // Read by the shell as syntax, this name would split into several words and create the pwned
  // files. Quoted, it must arrive as one argument, and the bar that the batch file prints after
  // each argument shows where it ends.
  std::string name = "a b;touch pwned;$(touch pwned2)";
  int result = RunCommandInterpreter(" /c SEND.BAT 1 19200 " + ShellQuote(name));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadWholeFile("out.txt"), "1|19200|" + name + "|");
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists("pwned2"));
  EXPECT_EQ(console_.suspends, 1);
}

// The caller learns how the program ended: its exit status, or -1 when no interpreter started.
TEST_F(DosSystemTest, TheInterpretersEndIsReported) {
  EXPECT_EQ(RunCommandInterpreter("/c exit 7"), 7);
  // Here the interpreter does start; 127 is the shell's own status for a command it cannot find.
  EXPECT_EQ(RunCommandInterpreter("/c /no/such/editor file.txt"), 127);
  ScopedEnv broken("COMSPEC", "/no/such/shell");
  EXPECT_EQ(RunCommandInterpreter("/c true"), -1);
}

}  // namespace
}  // namespace harbelin
