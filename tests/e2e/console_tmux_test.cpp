// The real console in a real terminal: console_check runs in a detached tmux pane, and the
// tests read the pane with capture-pane and type with send-keys.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dos/dos_system.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

struct TermCase {
  const char* term;
  const char* locale;
  bool bright_by_bold;
  bool alternate_screen;
};

void PrintTo(const TermCase& tc, std::ostream* out) {
  *out << tc.term << " in locale " << tc.locale;
}

class ConsoleTmuxTest : public ::testing::TestWithParam<TermCase> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    dir_ =
        fs::temp_directory_path() / ("harbelin-console-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The shell command of the pane: console_check between two snapshots of the terminal's modes,
  // and its exit code.
  std::string Command(const TermCase& tc, const std::string& args = "") const {
    const std::string d = ShellQuote(dir_.string());
    return "stty -g > " + d + "/before; env TERM=" + std::string(tc.term) +
           " LANG= LC_ALL=" + tc.locale + " " + ShellQuote(CONSOLE_CHECK_PATH) + " --pidfile " + d +
           "/pid " + args + "; echo exit $?; stty -g > " + d + "/after";
  }
  pid_t CheckPid() const {
    pid_t pid = 0;
    WaitUntil([&] { return (pid = std::atoi(ReadWholeFile(dir_ / "pid").c_str())) > 0; });
    return pid;
  }
  bool ModesRestored() const {
    bool written = WaitUntil([&] { return !ReadWholeFile(dir_ / "after").empty(); });
    return written && ReadWholeFile(dir_ / "before") == ReadWholeFile(dir_ / "after");
  }

  fs::path dir_;
};

const std::string kReady = "Ready";

// The 16 x 16 block of every CP437 byte, as a PC draws it.
const char* const kGlyphRows[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

// The eight box styles, 6 x 3 each, side by side from column 21 with one column between.
const char* const kBoxRows[3] = {
    "       ╔════╗ ┌────┐ ╒════╕ ╓────╖ ┌────╖ ╓────┐ ⌠≡≡≡≡⌠",
    "  0    ║ 1  ║ │ 2  │ │ 3  │ ║ 4  ║ │ 5  ║ ║ 6  │ │ 7  │",
    "       ╚════╝ └────┘ ╘════╛ ╙────╜ ╘════╝ ╚════╛ ⌡≡≡≡≡⌡",
};

TEST_P(ConsoleTmuxTest, DrawsEveryGlyphBoxAndColourAndNoEscapeReachesTheTerminal) {
  const TermCase& tc = GetParam();
  TmuxPane pane(80, 25, Command(tc));
  ASSERT_TRUE(pane.WaitForRow(25, kReady)) << pane.History();
  const std::string title_before = pane.Format("#{pane_title}");

  std::vector<std::string> lines = pane.Lines();
  ASSERT_GE(lines.size(), 17u);
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(Columns(lines[static_cast<size_t>(1 + r)], 3, 16), kGlyphRows[r]) << "row " << r;
  }
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(Columns(lines[static_cast<size_t>(1 + r)], 21, 55), kBoxRows[r]);

  // A board's OSC title sequence and clear-screen are glyphs in the grid, nothing more.
  EXPECT_EQ(Columns(lines[7], 21, 11), "←]0;pwned•|");
  EXPECT_EQ(Columns(lines[8], 21, 20), "←]0;pwned←[2J←[31mX|");
  EXPECT_EQ(pane.Format("#{pane_title}"), title_before);
  EXPECT_EQ(pane.Format("#{pane_title}").find("pwned"), std::string::npos);

  // Colours as ANSI numbers: PC blue is ANSI 4, PC red ANSI 1; bright ones are 8-15 directly
  // or, on an 8-colour terminal, the dark colour in bold.
  auto styled = pane.Styled();
  auto colour_at = [&](int col, int row) {
    const StyledCell& cell = styled[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)];
    int fg = cell.fg;
    if (tc.bright_by_bold && cell.bold && fg >= 0 && fg < 8) fg += 8;
    if (!tc.bright_by_bold) {
      EXPECT_FALSE(cell.bold) << "bold at " << col << "," << row;
    }
    return std::tuple(cell.ch, fg, cell.bg, cell.blink);
  };
  EXPECT_EQ(colour_at(27, 6), std::tuple(std::string("Y"), 11, 4, false));  // 0x1E
  EXPECT_EQ(colour_at(42, 6), std::tuple(std::string("R"), 1, 2, false));   // 0x24
  EXPECT_EQ(colour_at(55, 6), std::tuple(std::string("D"), 8, 0, false));   // 0x08
  EXPECT_EQ(colour_at(21, 6), std::tuple(std::string("B"), 11, 0, true));   // 0x8E
  EXPECT_EQ(colour_at(3, 7), std::tuple(std::string("P"), 11, 1, false));   // 0x4E
  EXPECT_EQ(colour_at(3, 9), std::tuple(std::string("p"), 15, 3, false));   // 0x6F
  EXPECT_EQ(colour_at(3, 10), std::tuple(std::string("Ç"), 4, 7, false));   // 0x71
  EXPECT_EQ(colour_at(3, 17), std::tuple(std::string("≡"), 11, 0, true));   // 0x8E
}

TEST_P(ConsoleTmuxTest, EveryKeyArrivesAsItsCode) {
  const TermCase& tc = GetParam();
  TmuxPane pane(80, 25, Command(tc));
  ASSERT_TRUE(pane.WaitForRow(25, kReady)) << pane.History();

  struct KeyCase {
    std::string key;
    std::string codes;
    bool literal = false;
  };
  std::vector<KeyCase> keys;
  for (int n = 1; n <= 10; ++n) {
    keys.push_back({"F" + std::to_string(n), "0 " + std::to_string(58 + n)});
    keys.push_back({"S-F" + std::to_string(n), "0 " + std::to_string(83 + n)});
  }
  // Scan codes of the letter keys as the PC keyboard lays them out.
  const int kAltCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    keys.push_back(
        {std::string("M-") + static_cast<char>('a' + i), "0 " + std::to_string(kAltCodes[i])});
  }
  const std::vector<KeyCase> others = {
      {"Up", "0 72"},
      {"Down", "0 80"},
      {"Left", "0 75"},
      {"Right", "0 77"},
      {"PPage", "0 73"},
      {"NPage", "0 81"},
      {"Home", "0 71"},
      {"End", "0 79"},
      {"IC", "0 82"},
      {"DC", "0 83"},
      {"C-Home", "0 119"},
      {"C-End", "0 117"},
      {"C-c", "3"},
      {"C-s", "19"},
      {"C-q", "17"},
      {"C-z", "26"},
      {"Escape", "27"},
      {"Enter", "13"},
      {"BSpace", "8"},
      {"Tab", "9"},
      {"a", "97"},
      {"é", "130", true},
      {"½", "171", true},
      // A character that code page 437 lacks is no key at all: the next key is counted next.
      {"€b", "98", true},
  };
  keys.insert(keys.end(), others.begin(), others.end());

  int count = 0;
  for (const KeyCase& k : keys) {
    if (k.literal) {
      pane.Literal(k.key);
    } else {
      pane.Keys(k.key);
    }
    const std::string expected = "Key " + std::to_string(++count) + ": " + k.codes;
    ASSERT_TRUE(pane.WaitForRow(25, expected))
        << tc.term << ": " << k.key << " gave \"" << pane.Row(25) << "\", expected \"" << expected
        << "\"";
  }
}

TEST_P(ConsoleTmuxTest, EndLeavesTheLastScreenAsPlainTextAndTheTerminalAsItWas) {
  const TermCase& tc = GetParam();
  TmuxPane pane(80, 25, Command(tc));
  ASSERT_TRUE(pane.WaitForRow(25, kReady)) << pane.History();
  EXPECT_EQ(pane.Format("#{alternate_on}"), tc.alternate_screen ? "1" : "0");

  pane.Keys("C-x");
  ASSERT_TRUE(pane.WaitForText("exit 0")) << pane.History();
  EXPECT_TRUE(ModesRestored());
  EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
  const std::string history = pane.History();
  EXPECT_NE(history.find("console_check ends\nexit 0"), std::string::npos) << history;
  EXPECT_NE(history.find("B ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐\n"), std::string::npos) << history;
  // The printed rows are plain text: no colour, no attribute.
  for (const auto& row : pane.Styled()) {
    std::string text;
    for (const StyledCell& cell : row) text += cell.ch;
    if (text.find("░▒▓") == std::string::npos) continue;
    for (const StyledCell& cell : row) EXPECT_TRUE(cell.fg == -1 && cell.bg == -1 && !cell.bold);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, ConsoleTmuxTest,
                         ::testing::Values(TermCase{"xterm-256color", "C.UTF-8", false, true},
                                           TermCase{"tmux-256color", "C.UTF-8", false, true},
                                           TermCase{"linux", "C.UTF-8", true, false}),
                         [](const ::testing::TestParamInfo<TermCase>& param_info) {
                           std::string name = param_info.param.term;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

class ConsoleTmuxXtermTest : public ConsoleTmuxTest {
 protected:
  const TermCase xterm_{"xterm-256color", "C.UTF-8", false, true};
};

// A key typed while the program floods the screen without ever waiting is seen at once, and
// stops the flood; the key stays for the program to read.
TEST_F(ConsoleTmuxXtermTest, AKeyIsSeenDuringAFloodThatNeverWaits) {
  TmuxPane pane(80, 25, Command(xterm_));
  ASSERT_TRUE(pane.WaitForRow(25, kReady)) << pane.History();
  pane.Keys("C-k");
  ASSERT_TRUE(pane.WaitForText("line ")) << pane.History();
  pane.Keys("x");
  ASSERT_TRUE(
      WaitUntil([&] { return pane.Row(1).find("during the flood") != std::string::npos; }, 30'000))
      << pane.History();
  EXPECT_TRUE(pane.Row(1).starts_with("A key during the flood")) << pane.Row(1);
  EXPECT_TRUE(WaitUntil([&] { return pane.Row(25).starts_with("Key 1: 120"); })) << pane.Row(25);
}

// A flood draws only the frames that can be seen, yet its last frame is on the screen as soon
// as the flood stops, with every line in place.
TEST_F(ConsoleTmuxXtermTest, FloodEndsWithItsLastLinesShown) {
  TmuxPane pane(80, 25, Command(xterm_));
  ASSERT_TRUE(pane.WaitForRow(25, kReady)) << pane.History();
  pane.Keys("C-f");
  ASSERT_TRUE(WaitUntil([&] { return pane.Row(25).starts_with("Flooded 20000 lines"); }))
      << pane.History();
  std::vector<std::string> lines = pane.Lines();
  ASSERT_GE(lines.size(), 23u);
  EXPECT_TRUE(lines[0].starts_with("line 19978 ")) << lines[0];  // the clock shares row 1
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(lines[static_cast<size_t>(row - 1)], "line " + std::to_string(19977 + row));
  }
}

TEST_F(ConsoleTmuxXtermTest, SmallTerminalAsksToBeEnlargedAndKeepsTheKeys) {
  TmuxPane pane(70, 20, Command(xterm_));
  ASSERT_TRUE(pane.WaitForText("Harbelin needs a terminal of at least 80x25; this one is 70x20."))
      << pane.History();
  EXPECT_EQ(pane.History().find("console_check"), std::string::npos);  // nothing of the grid
  pane.Keys("a");
  pane.Tmux({"resize-window", "-t", "t", "-x", "80", "-y", "25"});
  ASSERT_TRUE(pane.WaitForRow(25, "Key 1: 97")) << pane.History();
  EXPECT_EQ(Columns(pane.Row(13), 3, 16), kGlyphRows[11]);
}

TEST_F(ConsoleTmuxXtermTest, FiftyRowGrid) {
  {
    TmuxPane pane(80, 50, Command(xterm_, "--rows50"));
    ASSERT_TRUE(pane.WaitForRow(50, kReady)) << pane.History();
    EXPECT_EQ(Columns(pane.Row(17), 3, 16), kGlyphRows[15]);
    pane.Keys("F7");
    EXPECT_TRUE(pane.WaitForRow(50, "Key 1: 0 65"));
  }
  TmuxPane pane(80, 25, Command(xterm_, "--rows50"));
  EXPECT_TRUE(pane.WaitForText("at least 80x50; this one is 80x25")) << pane.History();
}

TEST_F(ConsoleTmuxXtermTest, TerminationSignalsEndTheProgramThroughItsExitPath) {
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    fs::remove(dir_ / "pid");
    fs::remove(dir_ / "after");
    TmuxPane pane(80, 25, Command(xterm_));
    ASSERT_TRUE(pane.WaitForRow(25, kReady)) << pane.History();
    ASSERT_EQ(kill(CheckPid(), sig), 0);
    const std::string code = std::to_string(128 + sig);
    ASSERT_TRUE(pane.WaitForText("exit " + code)) << pane.History();
    // A hang-up means the terminal is gone: what the program does on its way out is not drawn.
    EXPECT_EQ(pane.History().find("Halted with code " + code) != std::string::npos, sig != SIGHUP)
        << pane.History();
    EXPECT_TRUE(ModesRestored());
    EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
  }
}

// A captured row (capture-pane -e) with the terminal's line drawing (shifted out, ^N ... ^O)
// turned into the characters it shows, and the colours dropped.
std::string ShowLineDrawing(const std::string& styled_row) {
  static const std::pair<char, const char*> kDrawn[] = {
      {'q', "─"}, {'x', "│"}, {'l', "┌"}, {'k', "┐"}, {'m', "└"}, {'j', "┘"}, {'t', "├"},
      {'u', "┤"}, {'w', "┬"}, {'v', "┴"}, {'n', "┼"}, {'a', "▒"}, {'0', "▮"}, {'`', "◆"},
      {'~', "·"}, {'f', "°"}, {'g', "±"}, {'}', "£"}, {'{', "π"}, {'y', "≤"}, {'z', "≥"},
      {',', "←"}, {'+', "→"}, {'-', "↑"}, {'.', "↓"}};
  std::string text;
  bool drawing = false;
  for (size_t i = 0; i < styled_row.size(); ++i) {
    const char c = styled_row[i];
    if (c == '\x1b') {
      i = styled_row.find('m', i);
    } else if (c == '\x0e' || c == '\x0f') {
      drawing = c == '\x0e';
    } else if (drawing) {
      const auto* found =
          std::find_if(std::begin(kDrawn), std::end(kDrawn), [&](auto& d) { return d.first == c; });
      text += found != std::end(kDrawn) ? found->second : std::string(1, c);
    } else {
      text += c;
    }
  }
  return text;
}

// In a locale that is not UTF-8 the glyphs are what the locale can show: the terminal's line
// drawing (double lines drawn single) and ASCII stand-ins. Not one byte above 0x7F reaches the
// terminal, in the screen or in what is printed at the end.
TEST_F(ConsoleTmuxXtermTest, InAnEightBitLocaleGlyphsAreLineDrawingAndAscii) {
  TermCase c_locale = xterm_;
  c_locale.locale = "C";
  const fs::path output = dir_ / "output";
  TmuxPane pane(80, 25, Command(c_locale), {}, output);
  ASSERT_TRUE(pane.WaitForRow(25, kReady)) << pane.History();
  const std::vector<std::string> rows =
      SplitLines(pane.Tmux({"capture-pane", "-e", "-p", "-t", "t"}));
  ASSERT_GE(rows.size(), 17u);
  const char* const kExpected[] = {
      "0  oo*◆**·#o#*****", "1 ><|!PS_|^v><L-^v", "8 CueaaaaceeeiiiAA",  "9 EaAooouuyOUc£YPf",
      "B #▒▒│┤┤┤┐┐┤│┐┘┘┘┐", "C └┴┬├─┼├├└┌┴┬├─┼┴", "D ┴┬┬└└┌┌┼┼┘┌#_[]\"", "F =±≥≤||/~°··vn2#",
  };
  for (const char* expected : kExpected) {
    const int row = 2 + std::string("0123456789ABCDEF").find(expected[0]);
    const std::string shown = ShowLineDrawing(rows[static_cast<size_t>(row - 1)]);
    EXPECT_EQ(Columns(shown, 1, 18), expected);
  }
  EXPECT_EQ(Columns(ShowLineDrawing(rows[1]), 21, 55),
            "       ┌────┐ ┌────┐ ┌────┐ ┌────┐ ┌────┐ ┌────┐ |====|");
  pane.Keys("C-x");
  ASSERT_TRUE(pane.WaitForText("exit 0")) << pane.History();
  EXPECT_NE(pane.History().find("B :%#|++++++|+++++\n"), std::string::npos) << pane.History();
  const std::string written = ReadWholeFile(output);
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(std::count_if(written.begin(), written.end(), [](char b) { return b & 0x80; }), 0);
}

TEST_F(ConsoleTmuxXtermTest, SuspendLendsTheTerminalAndResumeRedrawsTheGrid) {
  TmuxPane pane(80, 25, Command(xterm_));
  ASSERT_TRUE(pane.WaitForRow(25, kReady)) << pane.History();
  pane.Keys("C-o");
  ASSERT_TRUE(pane.WaitForText("outside the grid")) << pane.History();
  ASSERT_TRUE(pane.WaitForRow(25, "Key 1: 15")) << pane.History();
  EXPECT_EQ(Columns(pane.Row(13), 3, 16), kGlyphRows[11]);
  EXPECT_EQ(pane.Format("#{alternate_on}"), "1");
}

}  // namespace
}  // namespace harbelin
