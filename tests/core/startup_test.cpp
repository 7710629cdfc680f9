// The program's life against the in-memory console: a first start in an empty directory, the
// banner and the init string, leaving with Alt-X, a port that cannot be installed, and every
// other way the program can end: a file it cannot read or make, an exception, a signal.
#include "core/startup.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "core/terminal_fixture.h"
#include "serial/com.h"
#include "serial/com_ports.h"
#include "session/line_receiver.h"
#include "session/line_speed.h"
#include "ui/text_helpers.h"

namespace harbelin {
namespace {

// Keeps the text of the screen each time the program pauses or reads a key, and ends a run
// that would otherwise wait for ever once the scripted keys are used up.
class RecordingConsole : public MemoryConsole {
 public:
  std::vector<std::string> at_delay, at_key, at_flush;
  std::vector<Rect> window_at_key;
  std::function<void()> pump;     // moves the synchronous UART's bytes, as time passing would
  std::function<void()> on_idle;  // runs each time the program waits with no key left
  int idle_waits = 0;
  std::string Screen() const {
    std::string text;
    for (int row = 1; row <= screen_.Rows(); ++row) text += RowText(row) + "\n";
    return text;
  }
  void Flush(bool force) override {
    at_flush.push_back(Screen());
    MemoryConsole::Flush(force);
  }
  WaitResult WaitLine(int timeout_ms) override {
    if (pump) pump();
    return MemoryConsole::WaitLine(timeout_ms);
  }
  void Delay(unsigned ms) override {
    if (pump) pump();
    at_delay.push_back(Screen());
    MemoryConsole::Delay(ms);
  }
  uint8_t ReadKey() override {
    if (pump) pump();
    at_key.push_back(Screen());
    window_at_key.push_back(screen_.Window());
    return MemoryConsole::ReadKey();
  }
  WaitResult Wait(int timeout_ms) override {
    if (pump) pump();
    if (PendingKeys() == 0 && on_idle) on_idle();
    if (PendingKeys() == 0 && ++idle_waits > 100) throw KeysExhausted();
    return MemoryConsole::Wait(timeout_ms);
  }
};

std::string PadRow(const std::string& text) {
  return text + std::string(80 - text.size(), ' ') + "\n";
}

// A test line that hands what it was sent to the test when the program closes it at its end.
class KeptLine : public TestLine {
 public:
  explicit KeptLine(std::string* keep) : keep_(keep) {}
  ~KeptLine() override { *keep_ += sent; }

 private:
  std::string* keep_;
};

// A call in progress: the carrier is up until DTR drops, as a modem hangs up.
class CallLine : public KeptLine {
 public:
  explicit CallLine(std::string* keep) : KeptLine(keep) { carrier = true; }
  void SetModemLines(bool new_dtr, bool new_rts) override {
    if (dtr && !new_dtr) carrier = false;
    KeptLine::SetModemLines(new_dtr, new_rts);
  }
};

class StartupTest : public testing::Test {
 protected:
  void SetUp() override { SetConsole(&console_); }
  void TearDown() override {
    ResetComDriver();
    com_reset_ports();
    SetConsole(nullptr);
  }
  // One run of the program, on a fresh line behind COM 2.
  int Run(std::vector<std::string> args = {}, std::unique_ptr<KeptLine> line = nullptr) {
    ResetComDriver();
    ComTestUart uart =
        com_attach_uart(2, line ? std::move(line) : std::make_unique<KeptLine>(&sent_));
    console_.pump = [&uart] { uart.Pump(); };
    int code = RunHarbelin(args);
    console_.pump = nullptr;
    return code;
  }
  // A first start opens setup: Esc leaves its menu, N keeps the defaults.
  void LeaveFirstRunSetup() {
    console_.Type(
        "\x1b"
        "n");
  }
  // What the runs since the last call sent to the line.
  std::string Sent() { return std::exchange(sent_, {}); }
  // A first run that leaves with Alt-X, so that every file is there.
  void MakeFiles() {
    if (!fs::exists("harbelin.cnf")) LeaveFirstRunSetup();
    console_.Type("x");
    console_.Extended(45);
    console_.Type("y");
    ASSERT_EQ(Run(), 0);
  }
  bool ScreenShows(const std::string& text) const {
    return console_.Screen().find(text) != std::string::npos;
  }

  ScopedWorkDir work_dir_;
  RecordingConsole console_;
  std::string sent_;
};

TEST_F(StartupTest, FirstStartMakesItsFilesThenTheBannerAndTheInitString) {
  LeaveFirstRunSetup();
  console_.Type("x");  // the splash's key
  console_.Extended(scan::kAltX);
  console_.Type("y");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(fs::file_size("harbelin.cnf"), 512u);
  EXPECT_EQ(fs::file_size("harbelin.exp"), 930u);
  EXPECT_EQ(fs::file_size("harbelin.dir"), 11000u);
  EXPECT_EQ(fs::file_size("harbelin.mac"), 600u);
  EXPECT_TRUE(fs::exists("harbelin.hlp"));
  ASSERT_FALSE(console_.at_delay.empty());
  EXPECT_EQ(console_.at_delay[0].substr(0, 38), "No config file found.  Going to setup.");
  // Drawn just before the splash covers them: every file start-up had to make, in order.
  ASSERT_FALSE(console_.at_flush.empty());
  EXPECT_EQ(console_.at_flush[0].substr(0, 5 * 81),
            PadRow("No config file found.  Going to setup.") +
                PadRow("Files are kept in " + work_dir_.path().string() + ".") +
                PadRow("Could not find HARBELIN.EXP --> Creating it.") +
                PadRow("Harbelin.dir not found --> Creating it.") +
                PadRow("Harbelin.MAC not found --> Creating it."));
  // The setup menu came first (row 2, column 6), then its save question, then the splash.
  ASSERT_GE(console_.at_key.size(), 4u);
  EXPECT_EQ(console_.at_key[0].substr(81 + 5, 7), "[Setup]");
  EXPECT_NE(console_.at_key[1].find("Save these changes? (Y/n) "), std::string::npos);
  EXPECT_NE(console_.at_key[2].find("Press any key to continue..."), std::string::npos);
  const std::string& banner = console_.at_key[3];
  EXPECT_EQ(banner.substr(0, 14), "Harbelin v1.72");
  EXPECT_EQ(banner.substr(81, 32), "Installed on com 2 at 2400 baud.");
  EXPECT_EQ(banner.substr(162, 79), std::string(79, '\xCD'));
  EXPECT_EQ(banner.substr(324, 31), "Sending initialization string: ");
  EXPECT_EQ(Sent(), "ate1q0v1x3s0=0s11=55m1\r");
  EXPECT_EQ(console_.RowText(1).substr(0, 32), "Thanks for using Harbelin v1.72!");
  EXPECT_FALSE(com_installed());  // the driver's exit hook ran
}

TEST_F(StartupTest, ASecondStartFindsItsFiles) {
  LeaveFirstRunSetup();
  console_.Type("x");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  ASSERT_EQ(Run(), 0);
  console_.at_delay.clear();
  console_.Type("x");
  console_.Extended(scan::kAltX);
  console_.Type("\x1b");  // Esc confirms too
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(console_.at_delay.empty());  // no first-run pause
}

TEST_F(StartupTest, AnsweringNoReturnsToTheTerminal) {
  LeaveFirstRunSetup();
  console_.Type("x");
  console_.Extended(scan::kAltX);
  console_.Type("n");
  console_.Type("abc");
  console_.Extended(scan::kAltX);
  console_.Type("Y");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Sent(), "ate1q0v1x3s0=0s11=55m1\rabc");
}

TEST_F(StartupTest, TheScriptOptionStartsTheScriptAsTypedAndTheLoopRunsIt) {
  LeaveFirstRunSetup();
  // Two files that differ only in case: the stem is used as typed, not upper-cased.
  WriteWholeFile("Logon.scr", "#SEND typed~m\n");
  WriteWholeFile("LOGON.scr", "#SEND upper~m\n");
  console_.Type("x");  // the splash's key
  console_.Type("a");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  EXPECT_EQ(Run({"/script=Logon"}), 0);
  EXPECT_EQ(Sent(), "ate1q0v1x3s0=0s11=55m1\ratyped\r");
}

TEST_F(StartupTest, APortThatCannotBeInstalledEndsWithCodeOneAndSaysWhy) {
  // A configuration naming port 5.
  LeaveFirstRunSetup();
  console_.Type("x");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  ASSERT_EQ(Run(), 0);
  Config().Port = 5;
  ASSERT_TRUE(SaveConfiguration().ok());
  console_.Type("x");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Epilogue(), (std::vector<std::string>{
                            "Invalid port number: 5",
                            "To change your setup, delete HARBELIN.CNF and run program again."}));
  EXPECT_EQ(console_.RowText(11).substr(6, 38), "Error # 1 has occurred at address 0:0.");
  EXPECT_EQ(console_.RowText(12).substr(6, 33), "Please notify Orlund immediately.");
  EXPECT_EQ(console_.RowText(20).substr(0, 32), "Thanks for using Harbelin v1.72!");
}

// harbelin.ans chooses the rendering and HARBELIN_ANSI wins over it; a file that says something
// else is said above the banner, and the run goes on in the classic rendering.
TEST_F(StartupTest, TheModeFileAndTheVariableChooseTheRendering) {
  LeaveFirstRunSetup();
  console_.Type("x");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  ASSERT_EQ(Run(), 0);
  struct Case {
    const char* file;
    const char* variable;
    AnsiMode mode;
    std::string first_row;
  } cases[] = {
      {"fancy\r\n", nullptr, AnsiMode::kClassic,
       "harbelin.ans holds neither bbs nor classic: classic ANSI used."},
      {"bbs\r\n", nullptr, AnsiMode::kBbs, "Harbelin v1.72"},
      {"bbs\r\n", "classic", AnsiMode::kClassic, "Harbelin v1.72"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteWholeFile("harbelin.ans", c.file);
    if (c.variable != nullptr) setenv("HARBELIN_ANSI", c.variable, 1);
    const size_t reads = console_.at_key.size();
    console_.Type("x");
    console_.Extended(scan::kAltX);
    console_.Type("y");
    EXPECT_EQ(Run(), 0);
    unsetenv("HARBELIN_ANSI");
    EXPECT_EQ(TheReceiver().Mode(), c.mode);
    ASSERT_GT(console_.at_key.size(), reads + 1);
    const std::string& shown = console_.at_key[reads + 1];  // as Alt-X was read
    EXPECT_EQ(shown.substr(0, c.first_row.size()), c.first_row);
  }
}

// --line-speed and HARBELIN_LINE_SPEED=on start with line speed emulation on; a variable that
// says neither on nor off is said above the banner, and the run goes on without it.
TEST_F(StartupTest, TheOptionAndTheVariableStartLineSpeedEmulation) {
  MakeFiles();
  struct Case {
    std::vector<std::string> args;
    const char* variable;
    bool on;
    std::string first_row;
  } cases[] = {
      {{}, nullptr, false, "Harbelin v1.72"},
      {{"--line-speed"}, nullptr, true, "Harbelin v1.72"},
      {{}, "On", true, "Harbelin v1.72"},
      {{"--line-speed"}, "off", true, "Harbelin v1.72"},
      {{}, "off", false, "Harbelin v1.72"},
      {{},
       "2400",
       false,
       "HARBELIN_LINE_SPEED=2400 is neither on nor off: line speed emulation off."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "unset") + " " +
                 std::to_string(c.args.size()));
    if (c.variable != nullptr) setenv("HARBELIN_LINE_SPEED", c.variable, 1);
    const size_t reads = console_.at_key.size();
    console_.Type("x");
    console_.Extended(scan::kAltX);
    console_.Type("y");
    EXPECT_EQ(Run(c.args), 0);
    unsetenv("HARBELIN_LINE_SPEED");
    EXPECT_EQ(LineSpeedOn(), c.on);
    ASSERT_GT(console_.at_key.size(), reads + 1);
    const std::string& shown = console_.at_key[reads + 1];  // as Alt-X was read
    EXPECT_EQ(shown.substr(0, c.first_row.size()), c.first_row);
  }
}

TEST_F(StartupTest, TheVOptionStartsIn50LinesWithTheStatusLineOnTheLastRow) {
  LeaveFirstRunSetup();
  console_.Type("x");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  ASSERT_EQ(Run(), 0);
  Config().StatusLine = true;
  ASSERT_TRUE(SaveConfiguration().ok());
  console_.Type("x");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  console_.window_at_key.clear();
  console_.at_key.clear();
  EXPECT_EQ(Run({"/verbose", "/v"}), 0);
  EXPECT_EQ(Scr().Rows(), 50);
  ASSERT_GE(console_.window_at_key.size(), 2u);
  // When Alt-X was read, the terminal window left row 50 to the status line, which was there
  // from the first screen on.
  EXPECT_EQ(console_.window_at_key[1], (Rect{1, 1, 80, 49}));
  ASSERT_GE(console_.at_key.size(), 2u);
  EXPECT_EQ(console_.at_key[1].substr(49 * 81, 12), " Harbelin \xB3 ");
}

// A host terminal with too few rows for 50 lines: a box says so (it waits for a key) and the
// screen stays at 25 lines with the window above the status line.
TEST_F(StartupTest, TheVOptionInATerminalTooSmallFor50LinesSaysSoAndStaysAt25) {
  LeaveFirstRunSetup();
  console_.Type("x");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  ASSERT_EQ(Run(), 0);
  Config().StatusLine = true;
  ASSERT_TRUE(SaveConfiguration().ok());
  console_.terminal_rows = 30;
  console_.Type("x ");  // the splash's key, the box's key
  console_.Extended(scan::kAltX);
  console_.Type("y");
  console_.at_key.clear();
  console_.window_at_key.clear();
  EXPECT_EQ(Run({"/V"}), 0);
  EXPECT_EQ(Scr().Rows(), 25);
  ASSERT_GE(console_.at_key.size(), 3u);
  const std::string& box = console_.at_key[1];
  EXPECT_NE(box.find("The screen stays at 25 lines."), std::string::npos) << box;
  EXPECT_NE(box.find("50 lines need a terminal of 50 rows; this one has 30."), std::string::npos)
      << box;
  EXPECT_EQ(console_.window_at_key[2], (Rect{1, 1, 80, 24}));
  EXPECT_EQ(console_.at_key[2].find("The screen stays"), std::string::npos);  // the box is gone
}

TEST_F(StartupTest, TheDialOptionDialsItsEntryInArgumentOrder) {
  LeaveFirstRunSetup();
  console_.Type("x");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  ASSERT_EQ(Run(), 0);
  Sent();
  DialEntry board = EmptyEntry();
  board.Name = "Board Two";
  board.Number = "555-0102";
  std::array<uint8_t, kDialEntrySize> image{};
  EncodeDialEntry(board, image);
  ASSERT_TRUE(WriteRecords("harbelin.dir", kDialEntrySize, 1, image).ok());
  // 200 is no entry: a box, and nothing dialled. Entry 2 is dialled; Esc gives up.
  console_.at_key.clear();
  console_.Type("x \x1b");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  EXPECT_EQ(Run({"/dial=200", "/DIAL=2"}), 0);
  EXPECT_EQ(Sent(), "ate1q0v1x3s0=0s11=55m1\rATDT555-0102\r\x1b");
  ASSERT_GE(console_.at_key.size(), 3u);
  EXPECT_NE(console_.at_key[1].find("There is no directory entry 200."), std::string::npos);
  EXPECT_EQ(DirectoryFileName, "harbelin.DIR");
}

// Whether text is prefix, then two numbers joined by ':' (four hex digits each when hex, else
// decimal), then a full stop.
bool IsPlace(const std::string& text, const std::string& prefix, bool hex) {
  if (!text.starts_with(prefix)) return false;
  std::string rest = text.substr(prefix.size());
  size_t colon = rest.find(':');
  if (colon == std::string::npos || rest.empty() || rest.back() != '.') return false;
  std::string segment = rest.substr(0, colon), offset = rest.substr(colon + 1);
  offset.pop_back();
  auto digits = [hex](const std::string& n) {
    return !n.empty() && (!hex || n.size() == 4) && std::all_of(n.begin(), n.end(), [hex](char c) {
      return hex ? std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c)
                 : std::isdigit(static_cast<unsigned char>(c));
    });
  };
  return digits(segment) && digits(offset);
}

// The run-time's own report: its number and place, then what failed in words.
void ExpectReport(const std::vector<std::string>& report, int code, const std::string& words) {
  ASSERT_EQ(report.size(), 2u);
  EXPECT_TRUE(IsPlace(report[0], "Runtime error " + std::to_string(code) + " at ", true))
      << report[0];
  EXPECT_EQ(report[1], words);
}

// Before the exit handler is chained in, no box is drawn: the run-time reports the failure once
// the full screen is left, and the program ends with its number.
TEST_F(StartupTest, AFailureBeforeTheExitHandlerIsReportedInWordsAfterTheEnd) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    int code;
    std::string words;
    bool setup = false;  // a first start, whose setup runs before the failure
  };
  const Case cases[] = {
      {"empty configuration", [] { WriteWholeFile("harbelin.cnf", ""); }, 100,
       "harbelin.cnf: shorter than 512 bytes"},
      {"100-byte configuration", [] { WriteWholeFile("harbelin.cnf", std::string(100, 'x')); }, 100,
       "harbelin.cnf: shorter than 512 bytes"},
      {"directory for the configuration", [] { fs::create_directory("harbelin.cnf"); }, 5,
       "harbelin.cnf: Is a directory"},
      {"directory for the protocols", [] { fs::create_directory("harbelin.exp"); }, 5,
       "harbelin.exp: Is a directory"},
      {"directory for the dialing directory", [] { fs::create_directory("HARBELIN.DIR"); }, 5,
       "harbelin.dir: Is a directory", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove_all(entry);
    c.prepare();
    if (c.setup) LeaveFirstRunSetup();
    EXPECT_EQ(Run(), c.code);
    ExpectReport(Epilogue(), c.code, c.words);
    EXPECT_FALSE(ScreenShows("Error # "));
    EXPECT_FALSE(ScreenShows("Thanks for using"));
    EXPECT_FALSE(com_installed());
  }
}

// A configuration whose dialing directory cannot be used (a path, a control character, a
// length byte above 8) starts all the same: a box says so first, and harbelin.DIR is the
// directory, made when missing.
TEST_F(StartupTest, AnUnusableDirectoryIsSaidInABoxAndHarbelinIsUsed) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x01\\", "\"\\\""},
      {"\x01/", "\"/\""},
      {"\x07../evil", "\"../evil\""},
      {"\x06"
       "a\x1b[2Jb",
       "\"a?[2Jb\""},
      {"\xC8overlong", "\"overlong\""},
  };
  for (const auto& [field, shown] : cases) {
    SCOPED_TRACE(shown);
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove_all(entry);
    std::array<uint8_t, kConfigRecordSize> image{};
    EncodeConfig(DefaultConfig(), image);
    std::copy(field.begin(), field.end(), image.begin() + 284);
    WriteWholeFile("harbelin.cnf", std::string(image.begin(), image.end()));
    console_.at_key.clear();
    console_.Type("  x");  // the box, the splash, then Alt-X
    console_.Extended(45);
    console_.Type("y");
    ASSERT_EQ(Run(), 0);
    ASSERT_FALSE(console_.at_key.empty());
    EXPECT_NE(console_.at_key[0].find("The dialing directory " + shown + " cannot be used."),
              std::string::npos)
        << console_.at_key[0];
    EXPECT_NE(console_.at_key[0].find("Harbelin uses harbelin.DIR"), std::string::npos);
    EXPECT_EQ(fs::file_size("harbelin.dir"), 11000u);
    EXPECT_FALSE(fs::exists("../evil.dir"));
    EXPECT_EQ(DirectoryFileName.str(), "harbelin.DIR");
  }
}

// Later ends go through the exit handler: its box says in words what failed, and the run-time
// says nothing more.
TEST_F(StartupTest, AFailureAfterTheExitHandlerShowsTheWordsInTheBox) {
  fs::create_directory("harbelin.mac");
  LeaveFirstRunSetup();
  console_.Type("x");
  EXPECT_EQ(Run(), 5);
  EXPECT_TRUE(IsPlace(TrimRight(console_.RowText(11).substr(6, 60)),
                      "Error # 5 has occurred at address ", false))
      << console_.RowText(11);
  EXPECT_EQ(console_.RowText(12).substr(4, 31), "\xB3 harbelin.mac: Is a directory ");
  EXPECT_EQ(console_.RowText(13).substr(6, 33), "Please notify Orlund immediately.");
  EXPECT_EQ(console_.RowText(14).substr(4, 3), "\xC0\xC4\xC4");  // the box grew by a row
  EXPECT_EQ(console_.RowText(20).substr(0, 32), "Thanks for using Harbelin v1.72!");
  EXPECT_TRUE(Epilogue().empty());
}

// A full disk at the first start: the file that did not fit is not there at all (no empty file
// that every later start would trip over), and the next start, with room again, makes it.
TEST_F(StartupTest, AFileThatDoesNotFitIsNotLeftBehindAndTheNextStartMakesIt) {
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 1000;  // room for harbelin.cnf and harbelin.exp, not for the directory
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  LeaveFirstRunSetup();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int code = Run();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(code, 101);
  ExpectReport(Epilogue(), 101, "harbelin.dir: File too large");
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    left.push_back(entry.path().filename().string() + " " + std::to_string(entry.file_size()));
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"harbelin.cnf 512", "harbelin.exp 930"}));

  MakeFiles();
  EXPECT_EQ(fs::file_size("harbelin.dir"), 11000u);
}

// An exception that is no end of the program's own still runs the whole exit chain: the port is
// handed back and the box says what happened.
TEST_F(StartupTest, AnExceptionFromAnywhereEndsThroughTheExitChain) {
  MakeFiles();
  struct Case {
    const char* name;
    std::function<void()> raise;
    int code;
    std::string words;
  };
  const Case cases[] = {
      {"memory", [] { throw std::bad_alloc(); }, 203,
       "Heap overflow: the program ran out of memory"},
      {"library", [] { throw std::logic_error("broken invariant"); }, 255,
       "Unexpected failure: broken invariant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console_.Type("x");
    console_.on_idle = c.raise;  // in the terminal loop, the port installed
    EXPECT_EQ(Run(), c.code);
    console_.on_idle = nullptr;
    EXPECT_FALSE(com_installed());
    EXPECT_EQ(TrimRight(console_.RowText(11).substr(6, 60)),
              "Error # " + std::to_string(c.code) + " has occurred at address 0:0.");
    EXPECT_EQ(console_.RowText(12).substr(6, c.words.size()), c.words);
    EXPECT_EQ(console_.RowText(20).substr(0, 32), "Thanks for using Harbelin v1.72!");
    EXPECT_TRUE(Epilogue().empty());
  }
}

// A terminating signal during a call ends the program as Alt-X does: the line is hung up, the
// call is booked in the log and in its board's entry, and there is no error box; the exit code
// is 128 plus the signal.
TEST_F(StartupTest, ATerminatingSignalHangsUpAndBooksTheCallWithoutABox) {
  MakeFiles();
  Config().StatusLine = true;
  ASSERT_TRUE(SaveConfiguration().ok());
  DialEntry board = EmptyEntry();
  board.Name = "Board";
  board.Number = "555-1234";
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    fs::remove("harbelin.log");
    ASSERT_TRUE(WriteDirectoryRecord(0, board).ok());
    Sent();
    console_.idle_waits = 0;
    int idles = 0;
    console_.on_idle = [&] {
      // The first wait is the start of a call to entry 1; sixty seconds later the signal comes.
      if (++idles == 1) {
        CurrentEntry = board;
        HoldBoardRecord(0, board);
        ResetTickCount();
      } else if (idles == 61) {
        throw ProgramHalt{128 + sig, sig};
      }
    };
    console_.Type("x");
    EXPECT_EQ(Run({}, std::make_unique<CallLine>(&sent_)), 128 + sig);
    console_.on_idle = nullptr;

    const std::string sent = Sent();
    EXPECT_TRUE(sent.ends_with("+++")) << sent;  // the carrier went with DTR: no ATH0
    EXPECT_NE(ReadWholeFile("harbelin.log").find("Disconnected, elapsed time  0:01:00"),
              std::string::npos)
        << ReadWholeFile("harbelin.log");
    std::array<uint8_t, kDialEntrySize> record{};
    ASSERT_TRUE(ReadRecords("harbelin.dir", kDialEntrySize, 0, record).ok());
    EXPECT_EQ(Real48Seconds(DecodeDialEntry(record).TotalTime), 60u);
    EXPECT_FALSE(ScreenShows("Error # "));
    EXPECT_EQ(console_.RowText(1).substr(0, 32), "Thanks for using Harbelin v1.72!");
    EXPECT_TRUE(Epilogue().empty());
    EXPECT_FALSE(com_installed());
  }
}

}  // namespace
}  // namespace harbelin
