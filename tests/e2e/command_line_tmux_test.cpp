// The command line, the directory the files live in and a terminal too small for the screen,
// against the real binary: arguments it does not know end it before it touches anything, the
// home directory stays clean, --dir and HARBELIN_DIR name the directory, and a small terminal
// is first asked to grow and otherwise says how to quit.
#include <signal.h>

#include <algorithm>
#include <array>

#include "config/config_record.h"
#include "e2e/harbelin_tmux_fixture.h"

namespace harbelin {
namespace {

const std::string kSizeRequest = "\x1b[8;25;80t";
const std::string kQuitHint = "Please enlarge it, or press Ctrl-C to quit.";

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The names in a directory, sorted; none when it does not exist.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CommandLineTmuxTest : public HarbelinTmuxTest {
 protected:
  // Runs harbelin from the directory from (made first), with its standard error in err and the
  // terminal's modes before and after it in before and after.
  void StartFrom(const fs::path& from, const Setting& setting) {
    for (const char* name : {"before", "after", "err", "terminal.out"}) fs::remove(dir_ / name);
    fs::create_directories(from);
    StartScript("cd " + ShellQuote(from.string()) + " && stty -a > " + Quoted("before") + " && " +
                    Harbelin("", setting) + " 2> " + Quoted("err") + "; echo EXIT=$?; stty -a > " +
                    Quoted("after"),
                setting);
  }
  std::string Quoted(const std::string& name) const { return ShellQuote((dir_ / name).string()); }
  std::string Err() const { return ReadWholeFile(dir_ / "err"); }
  std::string Log() const { return ReadWholeFile(OutputLog()); }

  // Leaves a program that has shown its banner, and checks that it ended well.
  ::testing::AssertionResult Leave() {
    pane_->Keys("M-x");
    if (!WaitForBox("Exit Harbelin (Y/n)?")) {
      return ::testing::AssertionFailure() << "no exit box:\n" << pane_->History();
    }
    pane_->Keys("y");
    if (int code = ExitCode(); code != 0) {
      return ::testing::AssertionFailure() << "ended with " << code << ":\n" << pane_->History();
    }
    return ::testing::AssertionSuccess();
  }

  const fs::path home_ = dir_ / "home";
};

// Nothing is written, the terminal is not taken over, and only the usage reaches the user, on
// standard error. The home directory is the current one, so that even the data directory would
// have been made had the program gone on.
TEST_F(CommandLineTmuxTest, AnArgumentItDoesNotKnowEndsWithTheUsageAndTouchesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"--verison"}, "harbelin: unknown option: --verison"},
      {{"/DAIL=2"}, "harbelin: unknown option: /DAIL=2"},
      {{"/dial=2", "-x"}, "harbelin: unknown option: -x"},
      {{"/Verbose"}, "harbelin: unknown option: /Verbose"},
      {{"/V", "logon"}, "harbelin: unexpected argument: logon"},
      {{"--dir"}, "harbelin: --dir needs a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    StartFrom(home_, Setting{.args = c.args, .env = {"HOME=" + home_.string()}});
    ASSERT_EQ(ExitCode(), 2) << pane_->History();
    const std::string err = Err();
    EXPECT_TRUE(err.starts_with(c.said + "\n")) << err;
    EXPECT_TRUE(Contains(
        err, "\nUsage: harbelin [--dir DIR] [--line-speed] [/DIAL=n] [/SCRIPT=name] [/V]\n"))
        << err;
    EXPECT_EQ(pane_->Row(1), "EXIT=2");  // nothing on standard output
    EXPECT_TRUE(ModesRestored());
    EXPECT_EQ(Entries(home_), std::vector<std::string>{});
  }
}

// Every option and every variable the program reads has a line of its own, and the lines fit
// the terminal.
TEST_F(CommandLineTmuxTest, HelpNamesEveryOptionAndVariableOnALineOfItsOwn) {
  int status = -1;
  const std::string help = RunCaptured({HARBELIN_PATH, "--help"}, &status);
  EXPECT_EQ(status, 0);
  const std::vector<std::string> lines = SplitLines(help);
  // The names a line lists: what stands before the first two blanks after its indent.
  auto listed = [&](const std::string& name) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      if (!line.starts_with("  ")) return false;
      return Contains(line.substr(2, line.find("  ", 2) - 2), name);
    });
  };
  for (const char* name : {"/DIAL=n",
                           "/SCRIPT=name",
                           "/V",
                           "--dir DIR",
                           "--line-speed",
                           "--help",
                           "--version",
                           "HARBELIN_COM1",
                           "HARBELIN_DIR",
                           "HARBELIN_ANSI",
                           "HARBELIN_PRINTER",
                           "HARBELIN_LINE_SPEED",
                           "COMSPEC",
                           "SHELL",
                           "VISUAL",
                           "EDITOR",
                           "HOME",
                           "XDG_DATA_HOME",
                           "TERM",
                           "LANG"}) {
    EXPECT_TRUE(listed(name)) << name << " is not listed:\n" << help;
  }
  for (const std::string& line : lines) EXPECT_LE(Utf8Chars(line).size(), 79u) << line;
  EXPECT_TRUE(Contains(help, "~/.local/share/harbelin")) << help;
}

// Started from the home directory, the files go to the data directory, made readable by its
// owner only, and the first start says where; the home directory gets nothing but the
// directories on the way there.
TEST_F(CommandLineTmuxTest, StartedFromTheHomeDirectoryItKeepsItsFilesInTheDataDirectory) {
  const fs::path xdg = dir_ / "xdg";
  struct Case {
    std::vector<std::string> env;
    fs::path data;
    std::vector<std::string> home_holds;
  };
  const Case cases[] = {
      {{"HOME=" + home_.string()}, home_ / ".local/share/harbelin", {".local"}},
      {{"HOME=" + home_.string(), "XDG_DATA_HOME=" + xdg.string()}, xdg / "harbelin", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    StartFrom(home_, Setting{.log_output = true, .env = c.env});
    ASSERT_TRUE(PassSplash());
    ASSERT_TRUE(Leave());
    EXPECT_TRUE(Contains(Log(), "Files are kept in " + c.data.string() + ".")) << Log();
    EXPECT_EQ(Entries(home_), c.home_holds);
    EXPECT_TRUE(fs::exists(c.data / "harbelin.cnf"));
    EXPECT_TRUE(fs::exists(c.data / "harbelin.mac"));
    EXPECT_EQ(fs::status(c.data).permissions(), fs::perms::owner_all);
    fs::remove_all(home_);
    fs::remove_all(xdg);
  }
}

// A home directory that holds a harbelin.cnf (in any letter case) is where an existing
// installation lives: it stays there.
TEST_F(CommandLineTmuxTest, AHomeDirectoryWithItsConfigurationKeepsTheFiles) {
  fs::create_directories(home_);
  std::array<uint8_t, kConfigRecordSize> image{};
  EncodeConfig(DefaultConfig(), image);
  WriteWholeFile(home_ / "HARBELIN.CNF", std::string(image.begin(), image.end()));
  StartFrom(home_, Setting{.env = {"HOME=" + home_.string()}});
  ASSERT_TRUE(PassSplash());  // no first-run setup: the configuration was found
  ASSERT_TRUE(Leave());
  EXPECT_FALSE(fs::exists(home_ / ".local"));
  EXPECT_TRUE(fs::exists(home_ / "harbelin.mac"));
}

// --dir names the directory, relative or absolute, and wins over HARBELIN_DIR, which names it
// otherwise; the home directory and the one it was started from get nothing.
TEST_F(CommandLineTmuxTest, DirAndHarbelinDirNameTheDirectory) {
  const fs::path data = dir_ / "data", other = dir_ / "other";
  struct Case {
    std::vector<std::string> args, env;
  };
  const Case cases[] = {
      {{"--dir", data.string()}, {}},
      {{"--dir=../data"}, {}},
      {{}, {"HARBELIN_DIR=" + data.string()}},
      {{"--dir", data.string()}, {"HARBELIN_DIR=" + other.string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? c.env[0] : c.args[0]);
    fs::create_directories(data);
    fs::create_directories(other);
    std::vector<std::string> env = c.env;
    env.push_back("HOME=" + home_.string());
    StartFrom(home_, Setting{.log_output = true, .args = c.args, .env = env});
    ASSERT_TRUE(PassSplash());
    ASSERT_TRUE(Leave());
    EXPECT_TRUE(Contains(Log(), "Files are kept in " + data.string() + ".")) << Log();
    EXPECT_TRUE(fs::exists(data / "harbelin.cnf"));
    EXPECT_EQ(Entries(home_), std::vector<std::string>{});
    EXPECT_EQ(Entries(other), std::vector<std::string>{});
    fs::remove_all(data);
  }
}

// A directory that is not there, or is no directory, is said on standard error, and nothing is
// written: neither that directory nor anything in the current one, and the terminal is not
// taken over.
TEST_F(CommandLineTmuxTest, ADirectoryThatCannotBeUsedEndsWithCodeOneAndWritesNothing) {
  WriteWholeFile(dir_ / "plain", "x");
  struct Case {
    std::vector<std::string> args, env;
    std::string said;
  };
  const Case cases[] = {
      {{"--dir", "missing"}, {}, "harbelin: cannot use the directory missing: it does not exist"},
      {{},
       {"HARBELIN_DIR=../plain"},
       "harbelin: cannot use the directory ../plain: it is not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> env = c.env;
    env.push_back("HOME=" + home_.string());
    StartFrom(home_, Setting{.args = c.args, .env = env});
    ASSERT_EQ(ExitCode(), 1) << pane_->History();
    EXPECT_EQ(Err(), c.said + "\n");
    EXPECT_EQ(pane_->Row(1), "EXIT=1");
    EXPECT_TRUE(ModesRestored());
    EXPECT_EQ(Entries(home_), std::vector<std::string>{});
    EXPECT_EQ(ReadWholeFile(dir_ / "plain"), "x");
  }
}

// tmux ignores the request to grow, so the program asks the user, worded to the terminal's
// width, and names the key that quits; that key ends it as an interrupt does, the terminal given
// back. The request never asks a terminal to shrink.
TEST_F(CommandLineTmuxTest, ATerminalThatStaysSmallIsToldHowToQuitAndCtrlCQuits) {
  struct Case {
    int cols;
    std::vector<std::string> rows;
    std::string request;
  };
  const Case cases[] = {
      {60,
       {"Harbelin needs a terminal of at least 80x25; this one is", "60x20.", kQuitHint},
       kSizeRequest},
      {100,
       {"Harbelin needs a terminal of at least 80x25; this one is 100x20.", kQuitHint},
       "\x1b[8;25;100t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cols);
    StartFrom(dir_ / "run", Setting{.rows = 20, .cols = c.cols, .log_output = true});
    ASSERT_TRUE(pane_->WaitForText(kQuitHint)) << pane_->History();
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(pane_->Row(static_cast<int>(i + 1)), c.rows[i]);
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, c.request), 1u) << log;
    EXPECT_LT(log.find(c.request), log.find("Harbelin needs"));  // asked first
    pane_->Keys("C-c");
    EXPECT_EQ(ExitCode(), 128 + SIGINT) << pane_->History();
    EXPECT_TRUE(ModesRestored());
    EXPECT_EQ(pane_->Format("#{alternate_on}"), "0");
    EXPECT_FALSE(Contains(pane_->History(), "Error # ")) << pane_->History();
    pane_.reset();
  }
}

// A terminal that does as it is asked (here: tmux's window made 80x25 when the request is
// seen) lets the program start at once; it is asked only once.
TEST_F(CommandLineTmuxTest, ATerminalThatGrowsWhenAskedStartsTheProgram) {
  StartFrom(dir_ / "run", Setting{.rows = 20, .cols = 60, .log_output = true});
  ASSERT_TRUE(WaitUntil([&] { return Contains(Log(), kSizeRequest); })) << Log();
  pane_->Tmux({"resize-window", "-t", "t", "-x", "80", "-y", "25"});
  ASSERT_TRUE(PassSplash());
  EXPECT_EQ(Count(Log(), kSizeRequest), 1u);
}

// The request goes only to a terminal that is too small, and never to one that would take it
// for something else.
TEST_F(CommandLineTmuxTest, NoSizeRequestToATerminalBigEnoughOrOneThatMisreadsIt) {
  struct Case {
    std::string term;
    int cols, rows;
  };
  const Case cases[] = {{"xterm-256color", 80, 25}, {"vt100", 60, 20}, {"screen", 60, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    StartFrom(dir_ / "run",
              Setting{.term = c.term, .rows = c.rows, .cols = c.cols, .log_output = true});
    if (c.rows < 25) {
      ASSERT_TRUE(pane_->WaitForText(kQuitHint)) << pane_->History();
    } else {
      ASSERT_TRUE(SplashShown());
    }
    EXPECT_EQ(Count(Log(), kSizeRequest), 0u) << Log();
    pane_.reset();
  }
}

}  // namespace
}  // namespace harbelin
