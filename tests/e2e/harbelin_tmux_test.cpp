// The whole program as a user meets it: the real harbelin binary in an 80x25 tmux pane, in an
// empty directory of its own, talking to a test board over a raw TCP line or through the
// built-in modem. The tests type with send-keys and read the pane with capture-pane; the board
// tells what reached the line.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "config/protocol_file.h"
#include "e2e/harbelin_tmux_fixture.h"
#include "gtest/gtest.h"
#include "platform/dos/dos_system.h"
#include "support/test_board.h"
#include "support/test_sshd.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

TEST_F(HarbelinTmuxTest, FirstStartMakesItsFilesWaitsAtTheSplashAndInitialisesTheLine) {
  board_.emplace();
  Start(TcpLine());
  ASSERT_TRUE(SplashShown());

  // Every file is there before the splash, with the size of its records.
  const std::pair<const char*, uintmax_t> kFiles[] = {
      {"harbelin.cnf", 512}, {"harbelin.exp", 930}, {"harbelin.dir", 11000}, {"harbelin.mac", 600}};
  for (const auto& [name, size] : kFiles) {
    std::error_code error;
    EXPECT_EQ(fs::file_size(dir_ / name, error), size) << name << ": " << error.message();
  }
  EXPECT_EQ(fs::status(dir_ / "harbelin.dir").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string cnf = ReadWholeFile(dir_ / "harbelin.cnf");
  ASSERT_EQ(cnf.size(), 512u);
  EXPECT_EQ(cnf.substr(1, 23), "\x16" + kInit);
  EXPECT_EQ(cnf.substr(267, 2), "\x60\x09"s);  // 2400 baud
  EXPECT_EQ(cnf[271], 2);                      // com 2
  EXPECT_TRUE(Contains(ReadWholeFile(dir_ / "harbelin.hlp"), "##30\r\n"));

  // The splash stays until a key comes, and the line is opened only after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Columns(pane_->Row(24), 28, 28), kSplashPrompt);
  EXPECT_EQ(board_->Connections(), 0);

  ASSERT_TRUE(PassSplash());
  const std::vector<std::string> lines = pane_->Lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Harbelin v1.72");
  EXPECT_EQ(lines[1], "Installed on com 2 at 2400 baud.");
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "═";
  EXPECT_EQ(lines[2], rule);
  EXPECT_EQ(lines[3], "");

  // The init string goes out with a carriage return, and nothing else: not the splash's key.
  ASSERT_TRUE(board_->WaitReceived(kInit + "\r"));
  EXPECT_EQ(board_->Received(), kInit + "\r");
  EXPECT_EQ(pane_->Row(6), "");  // the string itself is not shown
}

TEST_F(HarbelinTmuxTest, KeysBoardTextCaptureHangUpAndRefusedExitOnATcpLine) {
  ASSERT_TRUE(StartOnTcpBoard());

  // Typed keys go to the line as their codes; nothing is echoed.
  size_t mark = board_->Received().size();
  pane_->Literal("hello");
  for (const char* key : {"Enter", "Up", "C-End", "BSpace", "C-c"}) pane_->Keys(key);
  const std::string typed = "hello\r\0H\x03\x08\x03"s;
  ASSERT_TRUE(board_->WaitReceived(typed, kDeadlineMs, mark)) << board_->Received();
  EXPECT_EQ(board_->Received().substr(mark), typed);

  // The board's text appears at the cursor in its colours: ESC [ 1 ; 31 m is light red, and
  // ESC [ 0 m goes back to bright white on black.
  board_->Send("\x1b[1;31mRED\x1b[0m plain\r\n");
  ASSERT_TRUE(pane_->WaitForRow(6, "RED plain")) << pane_->History();
  auto styled = pane_->Styled();
  EXPECT_EQ(std::tuple(Cell(styled, 1, 6).ch, Cell(styled, 1, 6).fg, Cell(styled, 1, 6).bg),
            std::tuple("R"s, 9, 0));
  EXPECT_EQ(std::tuple(Cell(styled, 5, 6).ch, Cell(styled, 5, 6).fg, Cell(styled, 5, 6).bg),
            std::tuple("p"s, 15, 0));

  // Ctrl-Home with the default name captures what arrives, sequences and all, until the next
  // Ctrl-Home.
  pane_->Keys("C-Home");
  ASSERT_TRUE(WaitForBox("Write to what filename? capture.txt")) << pane_->History();
  pane_->Keys("Enter");
  ASSERT_TRUE(WaitBoxGone("Write to what filename?"));
  const std::string captured = "line one\x1b[32m green\x1b[0m \xb0\xdb\xff\x00 end\r\nlast"s;
  board_->Send(captured);
  ASSERT_TRUE(pane_->WaitForRow(8, "last")) << pane_->History();
  EXPECT_EQ(pane_->Row(7), "line one green ░█\u00a0  end");
  pane_->Keys("C-Home");
  // Keys are served in order: once the dot is on the line, capture is off.
  mark = board_->Received().size();
  pane_->Literal(".");
  ASSERT_TRUE(board_->WaitReceived(".", kDeadlineMs, mark));
  EXPECT_EQ(ReadWholeFile(dir_ / "capture.txt"), captured);
  board_->Send("after");
  ASSERT_TRUE(pane_->WaitForRow(8, "lastafter"));
  EXPECT_EQ(ReadWholeFile(dir_ / "capture.txt"), captured);
  // Switched on again with the same name, the file starts empty.
  pane_->Keys("C-Home");
  ASSERT_TRUE(WaitForBox("Write to what filename? capture.txt")) << pane_->History();
  pane_->Keys("Enter");
  ASSERT_TRUE(WaitBoxGone("Write to what filename?"));
  EXPECT_TRUE(WaitUntil([&] { return ReadWholeFile(dir_ / "capture.txt").empty(); }));

  // Alt-H: "+++", and since a TCP line keeps its carrier when DTR drops, "ATH0" three seconds
  // later; the connection stays.
  mark = board_->Received().size();
  pane_->Keys("M-h");
  EXPECT_TRUE(WaitForBox("Hanging up..."));
  ASSERT_TRUE(board_->WaitReceived("+++ATH0\r", kDeadlineMs, mark)) << board_->Received();
  EXPECT_EQ(board_->Received().substr(mark), "+++ATH0\r");
  EXPECT_TRUE(WaitBoxGone("Hanging up..."));
  EXPECT_TRUE(board_->Connected());
  EXPECT_EQ(board_->Connections(), 1);

  // Alt-X answered "n" goes back to the terminal, the screen as it was; the "n" is not sent.
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)? ")) << pane_->History();
  pane_->Keys("n");
  ASSERT_TRUE(WaitBoxGone("Exit Harbelin"));
  EXPECT_EQ(pane_->Row(6), "RED plain");
  mark = board_->Received().size();
  pane_->Literal("z");
  ASSERT_TRUE(board_->WaitReceived("z", kDeadlineMs, mark));
  EXPECT_EQ(board_->Received().substr(mark), "z");
}

// A board that stops inside an escape sequence holds the terminal for two seconds at most,
// and at once when it hangs up: Alt-X, pressed until it is a command again, brings its box
// within three seconds. A press that comes while the sequence still waits goes to the line.
TEST_F(HarbelinTmuxTest, ABoardThatStopsInASequenceLetsTheTerminalGoOn) {
  struct Case {
    const char* name;
    std::string bytes;
    bool hang_up;
  } cases[] = {
      {"closes after ESC [", "before\r\n\x1b[", true},
      {"goes quiet after ESC [1;3", "before\r\n\x1b[1;3", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartOnTcpBoard()) << c.name;
    board_->Send(c.bytes);
    if (c.hang_up) board_->Drop();
    ASSERT_TRUE(pane_->WaitForRow(6, "before")) << c.name << pane_->History();
    const auto sent = std::chrono::steady_clock::now();
    const bool boxed = WaitUntil(
        [&] {
          pane_->Keys("M-x");
          return WaitUntil([&] { return Contains(pane_->Row(13), "Exit Harbelin (Y/n)?"); }, 250);
        },
        3000);
    const auto took = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(boxed) << c.name << pane_->History();
    EXPECT_LT(took, std::chrono::seconds(3)) << c.name;
    pane_->Keys("y");
    EXPECT_EQ(ExitCode(), 0) << c.name << pane_->History();
    pane_.reset();
    board_.reset();
  }
}

// The built-in modem echoes an Esc typed in its command mode; with no call up the terminal
// shows it at once, and the next key is the terminal's again.
TEST_F(HarbelinTmuxTest, EscInTheModemsCommandModeLeavesTheNextKeyAlone) {
  Start();
  ASSERT_TRUE(PassSplash());
  pane_->Keys("Escape");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(8), "\u2190"); })) << pane_->History();
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)?")) << pane_->History();
  pane_->Keys("y");
  EXPECT_EQ(ExitCode(), 0) << pane_->History();
}

struct ExitCase {
  const char* key;
  const char* term;
};

void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << c.key << " on " << c.term;
}

class HarbelinExitTest : public HarbelinTmuxTest, public ::testing::WithParamInterface<ExitCase> {};

// Any answer but "n" leaves; the connected line is hung up first, and the farewell stays
// readable after the full-screen mode has gone.
TEST_P(HarbelinExitTest, AltXLeavesAfterHangingUp) {
  ASSERT_TRUE(StartOnTcpBoard({.term = GetParam().term}));
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)? ")) << pane_->History();
  pane_->Keys(GetParam().key);
  EXPECT_TRUE(board_->WaitReceived("+++"));
  EXPECT_EQ(ExitCode(), 0) << pane_->History();
  EXPECT_TRUE(Contains(pane_->History(), kFarewell + "\nEXIT=0")) << pane_->History();
  // The carrier of a TCP line outlasts DTR, so "ATH0" follows, and all of it must go out
  // before the line is closed.
  EXPECT_TRUE(board_->WaitDisconnected());
  EXPECT_EQ(board_->Received(), kInit + "\r+++ATH0\r");
}

INSTANTIATE_TEST_SUITE_P(Answers, HarbelinExitTest,
                         ::testing::Values(ExitCase{"Escape", "xterm-256color"},
                                           ExitCase{"Enter", "tmux-256color"},
                                           ExitCase{"y", "xterm-256color"}),
                         [](const ::testing::TestParamInfo<ExitCase>& param_info) {
                           return std::string(param_info.param.key);
                         });

struct BoardCase {
  TestBoard::Telnet telnet;
  const char* name;
};

void PrintTo(const BoardCase& c, std::ostream* out) {
  *out << c.name;
}

class HarbelinModemTest : public HarbelinTmuxTest,
                          public ::testing::WithParamInterface<BoardCase> {};

// The built-in modem dials the board by telnet from a command typed in the terminal; data goes
// both ways, 0xFF included, and Alt-H ends the call.
TEST_P(HarbelinModemTest, DialsATelnetBoardFromTheTerminal) {
  const bool binary = GetParam().telnet == TestBoard::Telnet::kBinary;
  board_.emplace(GetParam().telnet);
  Start();
  ASSERT_TRUE(PassSplash());
  ASSERT_TRUE(pane_->WaitForRow(7, "OK")) << pane_->History();
  EXPECT_EQ(pane_->Row(6), kInit);  // the modem echoes its commands

  const std::string dial = "ATDT 127.0.0.1:" + std::to_string(board_->port());
  pane_->Literal(dial);
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForText("CONNECT 2400")) << pane_->History();
  ASSERT_TRUE(board_->WaitConnections(1));
  EXPECT_TRUE(Contains(pane_->History(), dial + "\n"));

  board_->Send("Welcome \x1b[1;33mcaller\x1b[0m \xff|\r\n");
  int row = 0;
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::string> lines = pane_->Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == "Welcome caller \u00a0|") row = static_cast<int>(i) + 1;
    }
    return row > 0;
  })) << pane_->History();
  auto styled = pane_->Styled();
  EXPECT_EQ(std::tuple(Cell(styled, 9, row).ch, Cell(styled, 9, row).fg), std::tuple("c"s, 11));

  // A carriage return travels as CR NUL while the board refuses binary mode.
  pane_->Literal("hi\u00a0");
  pane_->Keys("Enter");
  const std::string typed = binary ? "hi\xff\r"s : "hi\xff\r\0"s;
  ASSERT_TRUE(board_->WaitReceived(typed)) << board_->Received();
  EXPECT_EQ(board_->Received(), typed);

  pane_->Keys("M-h");
  EXPECT_TRUE(board_->WaitDisconnected());
  EXPECT_TRUE(pane_->WaitForText("NO CARRIER")) << pane_->History();
}

INSTANTIATE_TEST_SUITE_P(Boards, HarbelinModemTest,
                         ::testing::Values(BoardCase{TestBoard::Telnet::kBinary, "Binary"},
                                           BoardCase{TestBoard::Telnet::kRefuse, "Refusing"}),
                         [](const ::testing::TestParamInfo<BoardCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST_F(HarbelinTmuxTest, PortFiveEndsWithTheReasonTheErrorBoxAndTheFarewell) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.Port = 5; }));
  Start();
  ASSERT_TRUE(SplashShown());
  pane_->Keys("Space");
  EXPECT_EQ(ExitCode(), 1) << pane_->History();
  const std::string history = pane_->History();
  const size_t box = history.find("Error # 1 has occurred at address 0:0.");
  EXPECT_NE(box, std::string::npos) << history;
  EXPECT_TRUE(Contains(history, "Please notify Orlund immediately.")) << history;
  EXPECT_NE(history.find(kFarewell, box), std::string::npos) << history;
  EXPECT_TRUE(Contains(history, "\nInvalid port number: 5\n")) << history;
  EXPECT_TRUE(
      Contains(history, "\nTo change your setup, delete HARBELIN.CNF and run program again.\n"))
      << history;
  EXPECT_FALSE(Contains(history, "Installed on com")) << history;
}

struct StartFailure {
  const char* name;
  const char* setup;  // shell commands run in the working directory first
  bool mounts;
  int code;
  const char* words;
};

void PrintTo(const StartFailure& c, std::ostream* out) {
  *out << c.name;
}

class HarbelinStartFailureTest : public HarbelinTmuxTest,
                                 public ::testing::WithParamInterface<StartFailure> {};

// A start that cannot read or make its files ends with the run-time's report and a line that
// says what failed, readable in the terminal after the end, and the exit code of the failure.
TEST_P(HarbelinStartFailureTest, EndsWithTheReportInWords) {
  const StartFailure& c = GetParam();
  if (c.mounts && !CanMountTmpfs()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::string script = std::string(c.setup) + " && " + Harbelin() + "; echo EXIT=$?";
  StartScript(c.mounts ? InNamespace(script) : script);
  EXPECT_EQ(ExitCode(), c.code) << pane_->History();
  const std::string history = pane_->History();
  const std::string report = "Runtime error " + std::to_string(c.code) + " at ";
  const size_t at = history.find(report);
  ASSERT_NE(at, std::string::npos) << history;
  // "Runtime error 100 at 3A7F:0093." on a line of its own, then the words.
  EXPECT_EQ(history.find(".\n" + std::string(c.words) + "\nEXIT=", at), at + report.size() + 9)
      << history;
  EXPECT_FALSE(Contains(history, "Error # ")) << history;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HarbelinStartFailureTest,
    ::testing::Values(StartFailure{"ShortConfiguration", "head -c 100 /dev/zero > harbelin.cnf",
                                   false, 100, "harbelin.cnf: shorter than 512 bytes"},
                      StartFailure{"DirectoryInTheWay", "mkdir harbelin.exp", false, 5,
                                   "harbelin.exp: Is a directory"},
                      StartFailure{"ReadOnlyDirectory",
                                   "mkdir ro && mount -t tmpfs -o ro tmpfs ro && cd ro", true, 150,
                                   "harbelin.cnf: Read-only file system"}),
    [](const ::testing::TestParamInfo<StartFailure>& param_info) {
      return std::string(param_info.param.name);
    });

// The first start on a full disk leaves no empty file behind; once there is room again the next
// start makes every file and runs.
TEST_F(HarbelinTmuxTest, AFullDiskLeavesNoEmptyFileAndTheNextStartRuns) {
  if (!CanMountTmpfs()) GTEST_SKIP() << "no tmpfs can be mounted here";
  // The files and their sizes, into a file outside the tmpfs that appears whole.
  auto sizes = [](const std::string& into) {
    return "for f in *; do echo \"$f $(wc -c < \"$f\")\"; done > ../" + into + ".part && mv ../" +
           into + ".part ../" + into;
  };
  StartScript(
      InNamespace("mkdir full && mount -t tmpfs -o size=64k tmpfs full && cd full && "
                  "{ cat /dev/zero > filler 2>/dev/null; " +
                  sizes("first") + "; } ; " + Harbelin() + "; echo EXIT=$?; " + sizes("after") +
                  "; until [ -e ../go ]; do sleep 0.05; done; rm filler; " + Harbelin() +
                  "; echo EXIT=$?; " + sizes("second")));
  ASSERT_EQ(ExitCode(), 101) << pane_->History();
  EXPECT_TRUE(Contains(pane_->History(), "harbelin.cnf: No space left on device\nEXIT=101"))
      << pane_->History();
  ASSERT_TRUE(WaitUntil([&] { return !ReadWholeFile(dir_ / "after").empty(); }));
  EXPECT_EQ(ReadWholeFile(dir_ / "after"), ReadWholeFile(dir_ / "first"));  // the filler alone

  WriteWholeFile(dir_ / "go", "");  // room again, and the next start

  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)?")) << pane_->History();
  pane_->Keys("y");
  ASSERT_TRUE(WaitUntil([&] { return !ReadWholeFile(dir_ / "second").empty(); }));
  EXPECT_EQ(ExitCode(), 0) << pane_->History();
  const std::string second = ReadWholeFile(dir_ / "second");
  for (const char* made : {"harbelin.cnf 512\n", "harbelin.dir 11000\n", "harbelin.exp 930\n",
                           "harbelin.mac 600\n", "harbelin.hlp "}) {
    EXPECT_TRUE(Contains(second, made)) << second;
  }
  EXPECT_FALSE(Contains(second, " 0\n")) << second;
}

// The status line on row 25: line state, colours, a clock that moves by itself while nothing
// happens, and the time of the call counting. A call that was not dialled from the directory
// leaves no trace in the call log.
TEST_F(HarbelinTmuxTest, StatusLineShowsTheLineTheClockAndTheCallTime) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.StatusLine = true; }));
  board_.emplace();
  Start(TcpLine());
  ASSERT_TRUE(PassSplash());
  // On the first screen already, not only at the first refresh of the clock.
  EXPECT_TRUE(pane_->Row(25).starts_with(kStatusHead)) << pane_->History();
  ASSERT_TRUE(WaitUntil([&] { return pane_->Row(25).starts_with(kStatusHead); }))
      << pane_->History();

  auto styled = pane_->Styled();
  EXPECT_EQ(std::tuple(Cell(styled, 2, 25).fg, Cell(styled, 2, 25).bg), std::tuple(15, 4));
  EXPECT_EQ(std::tuple(Cell(styled, 33, 25).ch, Cell(styled, 33, 25).fg, Cell(styled, 33, 25).bg),
            std::tuple("F"s, 15, 6));
  EXPECT_EQ(std::tuple(Cell(styled, 46, 25).ch, Cell(styled, 46, 25).fg), std::tuple("E"s, 0));
  pane_->Keys("M-e");  // local echo on: its flag lights up
  EXPECT_TRUE(WaitUntil([&] { return Cell(pane_->Styled(), 46, 25).fg == 15; }));

  const std::string first = pane_->Row(25);
  const int clock = Seconds(Columns(first, 70, 8));
  const int elapsed = Seconds(Columns(first, 59, 8));
  ASSERT_GE(clock, 0) << first;
  ASSERT_GE(elapsed, 0) << first;
  EXPECT_EQ(Columns(first, 57, 2), "│ ");
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int drift =
      (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec - clock + 86400) % 86400;
  EXPECT_TRUE(drift <= 3 || drift >= 86400 - 3) << Columns(first, 70, 8);

  // The line is redrawn as the clock turns to a new second, and the call's time shows whole
  // seconds: it has grown by the second redraw at the latest, at most two seconds later.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const std::string second = pane_->Row(25);
  EXPECT_NE(Columns(second, 70, 8), Columns(first, 70, 8)) << first << "\n" << second;
  EXPECT_GT(Seconds(Columns(second, 59, 8)), elapsed) << first << "\n" << second;

  // The board hangs up: Off-Line, and the call's time goes from the line.
  board_->Drop();
  ASSERT_TRUE(WaitUntil([&] { return Columns(pane_->Row(25), 13, 9) == "Off-Line "; }))
      << pane_->Row(25);
  EXPECT_TRUE(WaitUntil([&] { return Columns(pane_->Row(25), 57, 11) == std::string(11, ' '); }))
      << pane_->Row(25);

  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)? "));
  pane_->Keys("y");
  EXPECT_EQ(ExitCode(), 0) << pane_->History();
  EXPECT_FALSE(fs::exists(dir_ / "harbelin.log"));
}

// F1 shows the quick reference; an extended key there shows its help section, an ordinary key
// closes it, and none of these keys reaches the line.
TEST_F(HarbelinTmuxTest, QuickReferenceAndItsHelpSections) {
  ASSERT_TRUE(StartOnTcpBoard());
  const size_t mark = board_->Received().size();

  pane_->Keys("F1");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(22), "User definable macros"); }))
      << pane_->History();
  EXPECT_EQ(Columns(pane_->Row(2), 2, 51), "   Alt-A - Alarm             │ F1 - Help           ");
  EXPECT_EQ(Columns(pane_->Row(22), 2, 50), "        Shift F1-F10 - User definable macros      ");

  // Section 30 of the help file, as the program wrote it.
  std::vector<std::string> section;
  {
    std::ifstream help(dir_ / "harbelin.hlp", std::ios::binary);
    bool in = false;
    for (std::string line; std::getline(help, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.starts_with("##")) {
        if (in) break;
        in = line == "##30";
      } else if (in) {
        section.push_back(line);
      }
    }
  }
  ASSERT_FALSE(section.empty());
  ASSERT_LE(section.size(), 3u);

  pane_->Keys("M-a");
  // The box opens row by row, its text written after the frame: wait for all of it.
  auto box_shown = [&] {
    const std::vector<std::string> rows = pane_->Lines();
    if (rows.size() < 10 + section.size()) return false;
    bool shown = Columns(rows[8], 4, 8) == "[ HELP ]" &&
                 Columns(rows[9 + section.size()], 50, 13) == "Press any key";
    for (size_t j = 0; j < section.size(); ++j) {
      shown = shown &&
              Columns(rows[9 + j], 3, static_cast<int>(Utf8Chars(section[j]).size())) == section[j];
    }
    return shown;
  };
  EXPECT_TRUE(WaitUntil(box_shown)) << pane_->History();
  pane_->Keys("Space");  // closes the help box, back on the quick reference
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(9), "Alt-I - Send init. string"); }))
      << pane_->History();
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForRow(1, "Harbelin v1.72")) << pane_->History();

  pane_->Literal("k");
  ASSERT_TRUE(board_->WaitReceived("k", kDeadlineMs, mark));
  EXPECT_EQ(board_->Received().substr(mark), "k");
}

// F10 M H hangs up from the menu; the bar comes back with "Dial" highlighted, and Esc closes
// it without sending anything.
TEST_F(HarbelinTmuxTest, MainMenuHangsUpAndComesBack) {
  ASSERT_TRUE(StartOnTcpBoard());
  const size_t mark = board_->Received().size();

  auto bar_shown = [&] {
    if (pane_->Row(1) != kBarRow) return false;
    auto styled = pane_->Styled();
    // The highlight (white on black) on "Dial", the other items white on blue.
    return Cell(styled, 3, 1).bg == 0 && Cell(styled, 9, 1).bg == 4;
  };
  pane_->Keys("F10");
  ASSERT_TRUE(WaitUntil(bar_shown)) << pane_->History();
  pane_->Keys("m");
  ASSERT_TRUE(WaitUntil([&] { return Columns(pane_->Row(3), 15, 7) == "Hang up"; }))
      << pane_->History();
  pane_->Keys("h");
  ASSERT_TRUE(board_->WaitReceived("+++", kDeadlineMs, mark)) << board_->Received();
  ASSERT_TRUE(board_->WaitReceived("+++ATH0\r", kDeadlineMs, mark)) << board_->Received();
  EXPECT_TRUE(WaitUntil([&] { return bar_shown() && !Contains(pane_->Row(13), "Hanging up"); }))
      << pane_->History();

  pane_->Keys("Escape");
  ASSERT_TRUE(pane_->WaitForRow(1, "Harbelin v1.72")) << pane_->History();
  pane_->Literal("q");
  ASSERT_TRUE(board_->WaitReceived("q", kDeadlineMs, mark));
  EXPECT_EQ(board_->Received().substr(mark), "+++ATH0\rq");
}

// The setup program as a new user meets it: the first start in an empty directory goes through
// setup, where each sub-screen changes one field and the summary shows it; the files saved
// differ from the defaults in exactly those fields' bytes, and the start goes on with them.
TEST_F(HarbelinTmuxTest, FirstStartGoesThroughSetupAndSavesWhatEachSubScreenChanged) {
  // Each step: keys (tmux key names, or text typed as it stands), then what a row must show
  // (or no longer show) before the next step.
  struct Step {
    std::vector<std::string> keys;
    std::string text;
    int row;
    std::string want;
    bool gone = false;
  };
  const Step steps[] = {
      {{}, "", 3, "Port: 2  Baud: 2400  Parity: 8N1"},
      // Hardware: 9600 baud.
      {{"h"}, "", 6, "[Hardware]"},
      {{"b"}, "", 22, "What speed should it be initialized at?"},
      {{"9"}, "", 22, "What speed", true},
      {{"Escape"}, "", 3, "Port: 2  Baud: 9600  Parity: 8N1"},
      // Strings: the dial string ATDP.
      {{"s"}, "", 6, "[Strings]"},
      {{"d"}, "", 22, "Dialing string: ATDT"},
      {{"BSpace"}, "P", 22, "Dialing string: ATDP"},
      {{"Enter"}, "", 22, "Dialing string", true},
      {{"Escape"}, "", 12, "Dialing string: ATDP"},
      // External protocols: the first one named ZModem, sent with zup.
      {{"e"}, "", 5, "[External Protocols]"},
      {{"1"}, "", 15, "Name               : Not implemented"},
      {std::vector<std::string>(15, "BSpace"), "ZModem", 15, "Name               : ZModem"},
      {{"Enter"}, "zup", 15, "Upload Batch File  : zup"},
      {{"Enter"}, "", 15, "Download Batch File:"},
      {{"Enter"}, "", 6, "ZModem"},
      {{"Escape"}, "", 5, "[External Protocols]", true},
      // Miscellaneous: a pause of 9 and the status line; the rest as it was.
      {{"m"}, "n", 22, "Pause how many seconds between redials?"},
      {{}, "9", 22, "Pause how many seconds between redials? 9"},
      {{"Enter"}, "", 22, "Do you want a status line?"},
      {{}, "yyynnnn", 7, "Status line: ON"},
      {{}, "", 6, "Pause between redials: 9"},
      // Colors: marked entries one step down the table.
      {{"c"}, "", 6, "[Colors]"},
      {{"m"}, "", 22, "Enter accepts, ESC aborts."},
      {{"Down", "Enter"}, "", 22, "Enter accepts", true},
      {{"Escape"}, "", 6, "[Colors]", true},
      // Directories: downloads into dl.
      {{"d"}, "", 6, "[Directories]"},
      {{"d"}, "", 22, "Download Directory:"},
      {{"BSpace"}, "dl", 22, "Download Directory: dl"},
      {{"Enter"}, "", 22, "Download Directory", true},
      {{"Escape"}, "", 14, "DL dir: dl"},
      {{"x"}, "", 22, "Save these changes? (Y/n)"},
  };
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(2), "[Setup]"); })) << pane_->History();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.want);
    for (const std::string& key : step.keys) pane_->Keys(key);
    if (!step.text.empty()) pane_->Literal(step.text);
    ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(step.row), step.want) != step.gone; }))
        << pane_->History();
  }
  pane_->Keys("y");
  ASSERT_TRUE(SplashShown());

  ConfigRecord want = DefaultConfig();
  want.Baud = 9600;
  want.DialString = "ATDP";
  want.RedialPause = 9;
  want.StatusLine = true;
  want.MarkedColor = 0x1F;
  want.DownloadDir = "dl";
  std::array<uint8_t, kConfigRecordSize> image{};
  EncodeConfig(want, image);
  EXPECT_EQ(ReadWholeFile(dir_ / "harbelin.cnf"), std::string(image.begin(), image.end()));
  ProtocolEntry zmodem;
  zmodem.Name = "ZModem";
  zmodem.UploadBatch = "zup";
  std::array<uint8_t, kProtocolEntrySize> record{};
  std::string table;
  for (const ProtocolEntry& entry : {zmodem, PlaceholderProtocol()}) {
    EncodeProtocol(entry, record);
    table.append(record.begin(), record.end());
  }
  for (int i = 2; i < 10; ++i) table.append(record.begin(), record.end());
  EXPECT_EQ(ReadWholeFile(dir_ / "harbelin.exp"), table);

  ASSERT_TRUE(PassSplash());
  EXPECT_EQ(pane_->Row(2), "Installed on com 2 at 9600 baud.");
  EXPECT_TRUE(WaitUntil([&] {
    return pane_->Row(25).starts_with(" Harbelin │ Off-Line │  9600 │");
  })) << pane_->History();
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)?"));
  pane_->Keys("y");
  EXPECT_EQ(ExitCode(), 0) << pane_->History();
}

// Alt-S later on: the status line switched on in the miscellaneous questions shows as soon as
// setup is left, also when the changes are not saved; the file then stays as it was.
TEST_F(HarbelinTmuxTest, AltSSwitchesTheStatusLineOnAndNKeepsTheFile) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.StatusLine = false; }));
  const std::string before = ReadWholeFile(dir_ / "harbelin.cnf");
  Start();
  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-s");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(7), "Status line: OFF"); }))
      << pane_->History();
  pane_->Keys("m");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(22), "Do you have call waiting?"); }));
  pane_->Literal("n5");
  pane_->Keys("Enter");
  pane_->Literal("yyynnnn");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(7), "Status line: ON"); }))
      << pane_->History();
  pane_->Keys("Escape");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(22), "Save these changes? (Y/n)"); }));
  pane_->Keys("n");
  ASSERT_TRUE(pane_->WaitForRow(1, "Harbelin v1.72")) << pane_->History();
  EXPECT_TRUE(WaitUntil([&] {
    return pane_->Row(25).starts_with(" Harbelin │ Off-Line │  2400 │");
  })) << pane_->History();
  EXPECT_EQ(ReadWholeFile(dir_ / "harbelin.cnf"), before);
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)?"));
  pane_->Keys("y");
  EXPECT_EQ(ExitCode(), 0) << pane_->History();
}

// The message tools as a user meets them: Alt-Q takes two rows of the board's text off the
// screen and sends them back as a quote; Alt-F composes a card into slot B and sends it framed
// by the border on file; F2 and F3 send a colour code and a letter. The board gets exactly
// those bytes, in that order.
TEST_F(HarbelinTmuxTest, QuotesCardsAndPickersReachTheBoard) {
  // Border 1: corners "+--" "--+" "==+" "+==", top "-", bottom "=", sides "|  " and "  |".
  WriteWholeFile(dir_ / "BORDERS.DAT",
                 "\x03+--\x01-\x00\x00\x03--+\x03  |"
                 "\x03==+\x01=\x00\x00\x03+==\x03|  "s);
  ASSERT_TRUE(StartOnTcpBoard());
  board_->Send("Hello caller\r\nQuote me back, please\r\n");
  ASSERT_TRUE(pane_->WaitForRow(7, "Quote me back, please")) << pane_->History();
  size_t mark = board_->Received().size();

  pane_->Keys("M-q");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(7), "[Quotes]"); })) << pane_->History();
  pane_->Keys("g");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(3), "From line:"); })) << pane_->History();
  EXPECT_EQ(Columns(pane_->Row(6), 1, 3), " 6:");
  pane_->Literal("6");
  pane_->Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(3), "To line:"); })) << pane_->History();
  pane_->Literal("7");
  pane_->Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir_ / "Quote.qqq"); }));
  ASSERT_TRUE(pane_->WaitForRow(6, "Hello caller")) << pane_->History();
  EXPECT_EQ(ReadWholeFile(dir_ / "Quote.qqq"), "Hello caller \r\nQuote me back, please \r\n");
  pane_->Keys("M-q");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(9), "Send a quote"); }));
  pane_->Keys("s");
  // Each row behind the prefix ">  ", with the blank the dump adds, and CR.
  const std::string quote = ">  Hello caller \r>  Quote me back, please \r";
  ASSERT_TRUE(board_->WaitReceived(quote, kDeadlineMs, mark)) << board_->Received();
  EXPECT_EQ(board_->Received().substr(mark), quote);
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(dir_ / "Quote.qqq"); }));
  mark += quote.size();

  pane_->Keys("M-f");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(5), "[Vosslett]"); })) << pane_->History();
  pane_->Keys("c");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(14), "Save to which position (A-Z)?"); }))
      << pane_->History();
  pane_->Keys("b");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(2), "Enter message, Press F10"); }))
      << pane_->History();
  pane_->Literal("A card for you");
  pane_->Keys("F10");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(5), "[Vosslett]"); })) << pane_->History();
  EXPECT_EQ(ReadWholeFile(dir_ / "FSEB.DAT"), "A card for you\r\n");
  pane_->Keys("s");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(6), "Send which position (A-Z)?"); }))
      << pane_->History();
  pane_->Keys("b");
  pane_->Keys("n");
  pane_->Keys("n");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(6), "Please select a border."); }))
      << pane_->History();
  pane_->Keys("NPage");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(10), "+" + std::string(14, '-') + "+"); }))
      << pane_->History();
  pane_->Keys("Enter");
  // Top edge: UL, 24 T, the top string, 25 T, UR; the line padded to 64 between the sides;
  // the bottom edge: LL, 18 B, the date text (29 characters, the clock's), 17 B, LR.
  const std::string top =
      "+--" + std::string(24, '-') + ">Vosslett v5.0<" + std::string(25, '-') + "--+\r";
  const std::string line = "|  A card for you" + std::string(64 - 14, ' ') + "  |\r";
  const size_t card_size = top.size() + line.size() + 71;
  ASSERT_TRUE(WaitUntil([&] { return board_->Received().size() >= mark + card_size; }))
      << board_->Received().substr(mark);
  const std::string card = board_->Received().substr(mark);
  ASSERT_EQ(card.size(), card_size) << card;
  EXPECT_EQ(card.substr(0, top.size() + line.size()), top + line);
  const std::string bottom = card.substr(top.size() + line.size());
  EXPECT_EQ(bottom.substr(0, 21), "+==" + std::string(18, '='));
  EXPECT_EQ(bottom.substr(21, 8), "Sent on ");
  EXPECT_EQ(bottom.substr(37, 5), "  at ");
  EXPECT_GE(Seconds(bottom.substr(42, 8)), 0) << bottom;
  EXPECT_EQ(bottom.substr(50), std::string(17, '=') + "==+\r");
  mark += card_size;

  pane_->Keys("F2");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(19), "Enter Selection:"); }))
      << pane_->History();
  pane_->Literal("R");
  pane_->Keys("F3");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(13), "Enter Selection:"); }))
      << pane_->History();
  pane_->Literal("N");
  ASSERT_TRUE(board_->WaitReceived("\x1b[31m\xA5", kDeadlineMs, mark)) << board_->Received();
  EXPECT_EQ(board_->Received().substr(mark), "\x1b[31m\xA5");
}

// A megabyte of numbered lines, pasted into the pane.
std::string PasteMegabyte(const fs::path& dir, const TmuxPane& pane) {
  std::string paste;
  for (int line = 0; paste.size() < 1024 * 1024; ++line) {
    char number[16];
    std::snprintf(number, sizeof number, "%07d ", line);
    paste += number + std::string("the quick brown fox jumps over the lazy dog\r");
  }
  WriteWholeFile(dir / "paste.txt", paste);
  pane.Paste(dir / "paste.txt");
  return paste;
}

// Alt-V tells a telnet board the output window's new height, 80x49 above the status line, and
// 80x24 again on the way back; the status line moves to the last row.
TEST_F(HarbelinTmuxTest, AltVTellsATelnetBoardTheNewHeight) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.StatusLine = true; }));
  board_.emplace(TestBoard::Telnet::kWindowSize);
  Start("", {.rows = 51});
  ASSERT_TRUE(PassSplash());
  pane_->Literal("ATDT 127.0.0.1:" + std::to_string(board_->port()));
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForText("CONNECT 2400")) << pane_->History();
  ASSERT_TRUE(board_->WaitWindowSize(80, 24)) << board_->WindowSizes().size();

  pane_->Keys("M-v");
  EXPECT_TRUE(board_->WaitWindowSize(80, 49));
  EXPECT_TRUE(WaitUntil([&] { return pane_->Row(50).starts_with(" Harbelin │ On-Line"); }))
      << pane_->History();
  pane_->Keys("M-v");
  EXPECT_TRUE(board_->WaitWindowSize(80, 24));
  EXPECT_EQ(board_->WindowSizes(),
            (std::vector<std::pair<int, int>>{{80, 24}, {80, 49}, {80, 24}}));
}

// An SSH board dialled from the terminal: the first call asks in a box whether to trust the
// board's key, then the board talks and hears, learns the screen's height from Alt-V (its script
// asks the pty), and Alt-H ends the call.
TEST_F(HarbelinTmuxTest, DialsAnSshBoardTrustingItsKeyOnTheFirstCall) {
  if (const std::string why = TestSshd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.StatusLine = true; }));
  TestSshd sshd;
  Start("", {.rows = 51});
  ASSERT_TRUE(PassSplash());
  pane_->Literal("ATDT " + sshd.Target("bbs"));
  pane_->Keys("Enter");
  const std::string name = "[127.0.0.1]:" + std::to_string(sshd.port());
  ASSERT_TRUE(pane_->WaitForText("This is the first call to " + name + ".")) << pane_->History();
  EXPECT_TRUE(pane_->WaitForText(sshd.Fingerprint()));
  EXPECT_TRUE(pane_->WaitForText("Trust this key and go on (Y/N)?"));
  pane_->Keys("y");
  ASSERT_TRUE(pane_->WaitForText("CONNECT 2400")) << pane_->History();
  ASSERT_TRUE(pane_->WaitForText("TERM=ansi size=24 80")) << pane_->History();
  EXPECT_EQ(ReadWholeFile(dir_ / "harbelin.known_hosts"), sshd.KnownHostsLine() + "\n");

  pane_->Literal("ehello over ssh");
  pane_->Keys("Enter");
  EXPECT_TRUE(pane_->WaitForText("you typed: hello over ssh")) << pane_->History();
  pane_->Keys("M-v");
  ASSERT_TRUE(WaitUntil([&] { return pane_->Row(50).starts_with(" Harbelin │ On-Line"); }))
      << pane_->History();
  pane_->Literal("s");
  EXPECT_TRUE(pane_->WaitForText("size=49 80")) << pane_->History();

  pane_->Keys("M-h");
  EXPECT_TRUE(pane_->WaitForText("NO CARRIER")) << pane_->History();
  // The board hears that the caller hung up.
  EXPECT_TRUE(WaitUntil([&] { return Contains(sshd.Log(), "Received disconnect from"); }))
      << sshd.Log();
}

// A board that wants a password asks for it through keyboard-interactive: the prompt is shown in
// a box, and what is typed there is not.
TEST_F(HarbelinTmuxTest, AnSshBoardsPromptIsAnsweredInABoxWithoutEcho) {
  if (const std::string why = TestSshd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  TestSshd sshd;
  WriteWholeFile(dir_ / "harbelin.known_hosts", sshd.KnownHostsLine() + "\n");
  Start();
  ASSERT_TRUE(PassSplash());
  pane_->Literal("ATDT " + sshd.Target("member"));
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForText("member@[127.0.0.1]:" + std::to_string(sshd.port()) + " asks:"))
      << pane_->History();
  ASSERT_TRUE(pane_->WaitForText("Password:"));
  pane_->Literal(TestSshd::kMemberPassword);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(Contains(pane_->History(), TestSshd::kMemberPassword)) << pane_->History();
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForText("CONNECT 2400")) << pane_->History();
  EXPECT_TRUE(pane_->WaitForText("Welcome to the test board")) << pane_->History();
  EXPECT_FALSE(Contains(pane_->History(), TestSshd::kMemberPassword));
  EXPECT_TRUE(Contains(sshd.Log(), "Accepted keyboard-interactive/pam for member"));
}

// In a terminal of 25 rows Alt-V says in a box that 50 lines do not fit, and the screen stays.
TEST_F(HarbelinTmuxTest, AltVInATerminalTooSmallFor50LinesSaysSo) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.StatusLine = true; }));
  board_.emplace();
  Start(TcpLine());
  ASSERT_TRUE(PassSplash());
  ASSERT_TRUE(WaitUntil([&] { return pane_->Row(25).starts_with(kStatusHead); }))
      << pane_->History();
  pane_->Keys("M-v");
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(pane_->Row(11), "The screen stays at 25 lines.") &&
           Contains(pane_->Row(12), "50 lines need a terminal of 50 rows; this one has 25.");
  })) << pane_->History();
  pane_->Keys("Space");
  EXPECT_TRUE(WaitUntil([&] { return !Contains(pane_->Row(11), "The screen stays"); }));
  EXPECT_EQ(pane_->Row(1), "Harbelin v1.72");
  EXPECT_TRUE(pane_->Row(25).starts_with(kStatusHead)) << pane_->History();
  EXPECT_FALSE(Contains(pane_->History(), "Please enlarge it")) << pane_->History();
}

// A hundred bells from the board ring the terminal's bell a few times at most, and hold up
// nothing that follows.
TEST_F(HarbelinTmuxTest, BellsFromTheBoardRingWithoutHoldingTheLine) {
  ASSERT_TRUE(StartOnTcpBoard({.log_output = true}));
  const size_t before = ReadWholeFile(OutputLog()).size();
  board_->Send(std::string(100, '\a') + "after the bells");
  ASSERT_TRUE(pane_->WaitForText("after the bells")) << pane_->History();
  const std::string output = ReadWholeFile(OutputLog()).substr(before);
  const auto bells = std::count(output.begin(), output.end(), '\a');
  EXPECT_GE(bells, 1);
  EXPECT_LT(bells, 10);
}

// In the C locale a board that sends every byte value makes the program write no byte from
// 0x80 to 0x9F, which a terminal in 8-bit mode would take as commands; line drawing goes
// through the terminal's own character set.
TEST_F(HarbelinTmuxTest, InTheCLocaleNoByteFromTheBoardBecomesATerminalCommand) {
  ASSERT_TRUE(StartOnTcpBoard({.locale = "C", .log_output = true}));
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  board_->Send(every_byte + "\r\n" + every_byte + "\r\nthe end");
  ASSERT_TRUE(pane_->WaitForText("the end")) << pane_->History();
  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)? ")) << pane_->History();
  pane_->Keys("y");
  EXPECT_EQ(ExitCode(), 0) << pane_->History();

  // The C locale is ASCII: no byte above 0x7F at all, so none from 0x80 to 0x9F.
  const std::string written = ReadWholeFile(OutputLog());
  ASSERT_TRUE(Contains(written, "the end"));
  EXPECT_EQ(std::count_if(written.begin(), written.end(), [](char c) { return c & 0x80; }), 0);
  EXPECT_TRUE(Contains(written, "\x1b(0")) << "no line drawing";
}

// A terminal that cannot place the cursor shows nothing usable: refused before anything is
// drawn or created, as a missing terminal is.
TEST_F(HarbelinTmuxTest, TermDumbIsRefused) {
  Start("", {.term = "dumb"});
  EXPECT_EQ(ExitCode(), 1) << pane_->History();
  EXPECT_TRUE(Contains(pane_->History(),
                       "harbelin: Harbelin needs a terminal: TERM=dumb cannot place the cursor.\n"))
      << pane_->History();
  EXPECT_TRUE(fs::is_empty(dir_));
}

// A paste far larger than the program's key queue reaches the board whole and in order, and a
// key typed after it comes after it.
TEST_F(HarbelinTmuxTest, AMegabytePasteArrivesWhole) {
  ASSERT_TRUE(StartOnTcpBoard());
  const size_t mark = board_->Received().size();

  const std::string paste = PasteMegabyte(dir_, *pane_);
  pane_->Literal("!");
  const size_t want = mark + paste.size() + 1;
  EXPECT_TRUE(WaitUntil([&] { return board_->Received().size() >= want; }, 10 * kDeadlineMs))
      << board_->Received().size() - mark << " of " << paste.size() + 1 << " bytes arrived";
  const std::string received = board_->Received().substr(mark);
  EXPECT_EQ(received.size(), paste.size() + 1);
  EXPECT_TRUE(received == paste + "!") << "the bytes differ";
}

// Dialling from the directory: the program, its directory file and its call log as a user
// finds them, with the built-in modem or a modem played by the board on a tcp: line.
TEST_F(DialingTmuxTest, TwoMarkedBoardsTheFirstBusyTheSecondAnswersAndTheCallIsBooked) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) {
    c.StatusLine = true;
    c.KeepLog = true;
    c.RedialPause = 3;
  }));
  uint16_t nobody = 0;
  {
    TestBoard gone;  // a loopback port where nothing listens any more
    nobody = gone.port();
  }
  board_.emplace(TestBoard::Telnet::kBinary);
  PutDirectory({Board("Nobody home", "127.0.0.1:" + std::to_string(nobody)),
                Board("Test Board", "127.0.0.1:" + std::to_string(board_->port()))});
  Start();
  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  EXPECT_TRUE(Contains(pane_->Row(6), "Test Board"));
  pane_->Keys("Space");
  pane_->Keys("Down");
  pane_->Keys("Space");
  pane_->Keys("Enter");

  // The first is refused: BUSY, the countdown, then attempt 2 on the second, which answers.
  EXPECT_TRUE(RowHas(23, "Modem  : BUSY")) << pane_->History();
  EXPECT_TRUE(RowHas(22, "Message:    2 seconds until cycle.")) << pane_->History();
  EXPECT_TRUE(RowHas(22, "Message:    1 seconds until cycle.")) << pane_->History();
  EXPECT_TRUE(RowHas(18, "Attempt #   2")) << pane_->History();
  EXPECT_TRUE(RowHas(23, "Modem  : CONNECT 2400")) << pane_->History();
  ASSERT_TRUE(board_->WaitConnections(1));

  // The directory closes; the board's text appears in the terminal.
  board_->Send("Welcome to the Test Board\r\n");
  ASSERT_TRUE(pane_->WaitForText("Welcome to the Test Board")) << pane_->History();
  EXPECT_FALSE(Contains(pane_->Row(1), "[Dialing Directory]"));
  EXPECT_EQ(Entry(1).TimesOn, 1);
  EXPECT_EQ(Entry(1).LastOn.str(), Today());
  EXPECT_EQ(Entry(0).TimesOn, 0);

  // Two seconds on line, then Alt-H: the next status refresh books the call. The clock counts
  // 18.2 ticks a second and the hang-up is over at once, so the wait has a margin above them.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  pane_->Keys("M-h");
  ASSERT_TRUE(board_->WaitDisconnected());
  std::string log;
  ASSERT_TRUE(WaitUntil([&] {
    log = ReadWholeFile(dir_ / "harbelin.log");
    return Contains(log, "Disconnected, elapsed time ");
  })) << log;
  const std::vector<std::string> lines = SplitLines(log);
  ASSERT_EQ(lines.size(), 2u) << log;
  EXPECT_EQ(lines[0].substr(0, 8), Today());
  EXPECT_TRUE(lines[0].ends_with(":  Connected to Test Board at 2400\r")) << lines[0];
  const int seconds = Seconds(lines[1].substr(lines[1].size() - 9, 8));
  EXPECT_GE(seconds, 2) << lines[1];
  // The entry is written back just after the log line.
  EXPECT_TRUE(WaitUntil([&] {
    return static_cast<int>(Real48Seconds(Entry(1).TotalTime)) == seconds;
  })) << Real48Seconds(Entry(1).TotalTime);
  EXPECT_EQ(Entry(1).TimesOn, 1);

  pane_->Keys("M-x");
  ASSERT_TRUE(WaitForBox("Exit Harbelin (Y/n)? "));
  pane_->Keys("y");
  EXPECT_EQ(ExitCode(), 0) << pane_->History();
}

// An SSH board in the directory (its number listed in harbelin.hosts) is logged in to with the
// entry's password: no box asks for one.
TEST_F(DialingTmuxTest, AnSshBoardInTheDirectoryGetsTheEntrysPassword) {
  if (const std::string why = TestSshd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  TestSshd sshd;
  WriteWholeFile(dir_ / "harbelin.known_hosts", sshd.KnownHostsLine() + "\n");
  WriteWholeFile(dir_ / "harbelin.hosts", "555-0142 " + sshd.Target("member") + "\n");
  DialEntry board = Board("SSH Board", "555-0142");
  board.Password = std::string(TestSshd::kMemberPassword);
  PutDirectory({board});
  Start();
  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  pane_->Keys("Space");
  pane_->Keys("Enter");
  EXPECT_TRUE(RowHas(23, "Modem  : CONNECT 2400")) << pane_->History();
  ASSERT_TRUE(pane_->WaitForText("Welcome to the test board")) << pane_->History();
  EXPECT_TRUE(Contains(sshd.Log(), "Accepted password for member")) << sshd.Log();
  EXPECT_FALSE(Contains(pane_->History(), "asks:")) << pane_->History();
  pane_->Keys("M-h");
  EXPECT_TRUE(pane_->WaitForText("NO CARRIER")) << pane_->History();
}

class DialingSignalTest : public DialingTmuxTest, public ::testing::WithParamInterface<int> {};

// A terminating signal during a call dialled from the directory ends the program as Alt-X does,
// without a box: the call is hung up and booked in the log and in its entry, the terminal's
// modes are as they were before the start and the full screen is left; the exit code is 128
// plus the signal. After a hang-up of the terminal nothing is drawn.
TEST_P(DialingSignalTest, EndsACallBooksItAndGivesTheTerminalBack) {
  const int sig = GetParam();
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) {
    c.StatusLine = true;
    c.KeepLog = true;
  }));
  board_.emplace(TestBoard::Telnet::kBinary);
  PutDirectory({Board("Test Board", "127.0.0.1:" + std::to_string(board_->port()))});
  StartWithPid();
  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  pane_->Keys("Space");
  pane_->Keys("Enter");
  ASSERT_TRUE(board_->WaitConnections(1));
  board_->Send("Welcome\r\n");
  ASSERT_TRUE(pane_->WaitForText("Welcome")) << pane_->History();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // a call of a second or more

  ASSERT_GT(Pid(), 0);
  ASSERT_EQ(kill(Pid(), sig), 0);
  EXPECT_EQ(ExitCode(), 128 + sig) << pane_->History();
  EXPECT_TRUE(board_->WaitDisconnected());
  EXPECT_TRUE(ModesRestored());
  EXPECT_EQ(pane_->Format("#{alternate_on}"), "0");
  const std::string history = pane_->History();
  EXPECT_FALSE(Contains(history, "Error # ")) << history;
  EXPECT_EQ(Contains(history, kFarewell + "\nEXIT="), sig != SIGHUP) << history;

  const std::string log = ReadWholeFile(dir_ / "harbelin.log");
  const std::vector<std::string> lines = SplitLines(log);
  ASSERT_EQ(lines.size(), 2u) << log;
  EXPECT_TRUE(lines[1].starts_with(Today())) << log;
  EXPECT_TRUE(Contains(lines[1], ":  Disconnected, elapsed time ")) << log;
  const int seconds = Seconds(lines[1].substr(lines[1].size() - 9, 8));
  EXPECT_GE(seconds, 1) << log;
  EXPECT_EQ(static_cast<int>(Real48Seconds(Entry(0).TotalTime)), seconds);
}

INSTANTIATE_TEST_SUITE_P(Signals, DialingSignalTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGQUIT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

// The board plays a modem with numeric results. Text that it sent while the directory was open
// and the ring full (a CONNECT code at its end) is not read as the result of the first dial.
TEST_F(DialingTmuxTest, AModemWithNumericResultsOnATcpLine) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.RedialPause = 1; }));
  board_.emplace();
  PutDirectory({Board("Modem Board", "5551234")});
  Start(TcpLine());
  ASSERT_TRUE(PassSplash());
  ASSERT_TRUE(board_->WaitReceived(kInit + "\r"));
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  board_->Send(std::string(20000, '.') + "\r10\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // it lies in wait for the ring
  size_t mark = board_->Received().size();
  pane_->Keys("Enter");

  const std::string dial = "ATDT5551234\r";
  ASSERT_TRUE(board_->WaitReceived(dial, kDeadlineMs, mark)) << board_->Received().substr(mark);
  board_->Send(dial + "7\r");
  EXPECT_TRUE(RowHas(23, "Modem  : BUSY")) << pane_->History();
  mark = board_->Received().size();
  ASSERT_TRUE(board_->WaitReceived(dial, kDeadlineMs, mark)) << pane_->History();
  EXPECT_TRUE(RowHas(18, "Attempt #   2")) << pane_->History();
  board_->Send(dial + "10\r");
  board_->Send("Board text after the connection\r\n");
  ASSERT_TRUE(pane_->WaitForText("Board text after the connection")) << pane_->History();
  EXPECT_EQ(Entry(0).TimesOn, 1);
  EXPECT_EQ(board_->Received().substr(mark), dial);  // two dials in all, nothing in between
}

TEST_F(DialingTmuxTest, TheDialOptionDialsItsEntryAfterStartUp) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.KeepLog = true; }));
  board_.emplace(TestBoard::Telnet::kBinary);
  PutDirectory({Board("First", "127.0.0.1:1"),
                Board("Second", "127.0.0.1:" + std::to_string(board_->port()))});
  Start("", Setting{.args = {"/DIAL=2"}});
  ASSERT_TRUE(SplashShown());
  pane_->Keys("Space");
  ASSERT_TRUE(board_->WaitConnections(1)) << pane_->History();
  board_->Send("Second board here\r\n");
  ASSERT_TRUE(pane_->WaitForText("Second board here")) << pane_->History();
  EXPECT_TRUE(Contains(pane_->History(), "Installed on com 2 at 2400 baud."));
  EXPECT_EQ(Entry(1).TimesOn, 1);
  EXPECT_EQ(Entry(0).TimesOn, 0);
  EXPECT_FALSE(fs::exists(dir_ / "harbelin.log"));  // a dial by number is not logged
}

// A script started at start-up still waits when a call is made from the directory: the call
// stops it and starts none, not even the entry's own script, so neither answers the prompt
// both wait for; what the user types is all the board gets.
TEST_F(DialingTmuxTest, ACallFromTheDirectoryStopsAWaitingScriptAndStartsNone) {
  board_.emplace(TestBoard::Telnet::kBinary);
  ASSERT_TRUE(MakeConfig());
  DialEntry entry = Board("Test Board", "127.0.0.1:" + std::to_string(board_->port()));
  entry.Script = "logon";
  PutDirectory({entry});
  WriteWholeFile(dir_ / "waiting.scr", "#WAIT Name?\r\n#SEND WRONG~m\r\n");
  WriteWholeFile(dir_ / "LOGON.SCR", "#WAIT Name?\r\n#SEND $BOARD~m\r\n");
  Start("", Setting{.args = {"/SCRIPT=waiting"}});
  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  pane_->Keys("Enter");
  ASSERT_TRUE(board_->WaitConnections(1)) << pane_->History();
  ASSERT_TRUE(WaitUntil([&] { return !Contains(pane_->Row(1), "[Dialing Directory]"); }));
  board_->Send("Your Name? ");
  ASSERT_TRUE(pane_->WaitForText("Your Name?")) << pane_->History();
  pane_->Literal("z");
  ASSERT_TRUE(board_->WaitReceived("z")) << board_->Received();
  EXPECT_EQ(board_->Received(), "z");
}

// A script named on the command line dials a telnet board through the built-in modem and logs
// on: each answer goes out only once its prompt has wholly arrived, however the board splits
// it, and exactly the expected bytes follow; then a pause, a DOS command, and #STOP.
TEST_F(HarbelinTmuxTest, AScriptFromTheCommandLineLogsOnToATelnetBoard) {
  using namespace std::chrono_literals;
  board_.emplace(TestBoard::Telnet::kBinary);
  WriteWholeFile(dir_ / "LogOn.scr",
                 "; a log-on; the command line names it in lower case\r\n"
                 "#SEND ATDT 127.0.0.1:" +
                     std::to_string(board_->port()) +
                     "~m\r\n"
                     "#WAIT CONNECT 2400\r\n"
                     "#MESS Logging on...\r\n"
                     "#WAIT Name?\r\n"
                     "#SEND $BOARD~m\r\n"
                     "#WAIT Password:\r\n"
                     "#SEND $PASSWORD~m\r\n"
                     "#RWIN\r\n"
                     "#DLAY 10\r\n"
                     "#SEND after the pause~m\r\n"
                     "#DOS echo ran > dos.txt\r\n"
                     "#SEND dos done~m\r\n"
                     "#STOP\r\n"
                     "#SEND never sent~m\r\n");
  Start("", {.args = {"/script=logon"}});
  ASSERT_TRUE(PassSplash());
  ASSERT_TRUE(board_->WaitConnections(1)) << pane_->History();
  // Each piece waits a little, so that an answer given too early would come between them.
  auto say = [&](const std::string& text) {
    board_->Send(text);
    std::this_thread::sleep_for(300ms);
  };
  say("\x1b[1;36mWelcome to the Loopback Board\x1b[0m\r\nYour nA");
  // The box lies over the terminal, which goes on showing the board beside it.
  EXPECT_TRUE(WaitUntil([&] { return Contains(pane_->Row(13), "Logging on..."); }))
      << pane_->History();
  EXPECT_TRUE(WaitUntil([&] { return Contains(pane_->History(), "\nYour nA"); }))
      << pane_->History();
  say("mE");
  say("? (or NEW) ");
  ASSERT_TRUE(board_->WaitReceived("\r")) << board_->Received();
  say("\r\nPASS");
  say("word");
  board_->Send(": ");
  ASSERT_TRUE(board_->WaitReceived("None.\r")) << board_->Received();
  ASSERT_TRUE(board_->WaitReceived("dos done\r")) << board_->Received();
  EXPECT_EQ(ReadWholeFile(dir_ / "dos.txt"), "ran\n");
  const std::string received = board_->Received();
  EXPECT_GE(
      board_->ReceivedAt(received.find("after")) - board_->ReceivedAt(received.find("None.\r") + 5),
      800ms);
  EXPECT_TRUE(WaitUntil([&] {
    return !Contains(pane_->Row(13), "Logging on") && Contains(pane_->History(), "\nPASSword:");
  })) << pane_->History();
  // Nothing after #STOP: a key typed now is the next thing the board gets.
  pane_->Literal("z");
  ASSERT_TRUE(board_->WaitReceived("z")) << board_->Received();
  const std::vector<TestBoard::Turn> expected = {
      {false, "\x1b[1;36mWelcome to the Loopback Board\x1b[0m\r\nYour nAmE? (or NEW) "},
      {true, "\r"},  // no board was dialed from the directory: $BOARD is empty
      {false, "\r\nPASSword: "},
      {true, "None.\rafter the pause\rdos done\rz"},
  };
  EXPECT_EQ(board_->Transcript(), expected);
}

// Alt-J asks for a script and starts it; Alt-J while it runs stops it without asking.
TEST_F(HarbelinTmuxTest, AltJStartsAndStopsAScript) {
  WriteWholeFile(dir_ / "wait.scr", "#SEND started~m\r\n#WAIT go on\r\n#SEND too late~m\r\n");
  ASSERT_TRUE(StartOnTcpBoard());
  const size_t mark = board_->Received().size();
  auto asks = [&] { return Contains(pane_->Row(11), "Execute what script? "); };
  pane_->Keys("M-j");
  ASSERT_TRUE(WaitUntil(asks)) << pane_->History();
  pane_->Literal("WAIT");
  pane_->Keys("Enter");
  ASSERT_TRUE(board_->WaitReceived("started\r", kDeadlineMs, mark)) << board_->Received();
  pane_->Keys("M-j");
  pane_->Literal("z");
  ASSERT_TRUE(board_->WaitReceived("z", kDeadlineMs, mark));
  board_->Send("go on");
  ASSERT_TRUE(pane_->WaitForText("go on")) << pane_->History();
  pane_->Keys("M-j");  // no script runs: it asks again
  ASSERT_TRUE(WaitUntil(asks)) << pane_->History();
  pane_->Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return !asks(); }));
  pane_->Literal("y");
  ASSERT_TRUE(board_->WaitReceived("y", kDeadlineMs, mark));
  EXPECT_EQ(board_->Received().substr(mark), "started\rzy");
}

// Alt-M edits macro 3, which reaches the file in exactly its record; Shift-F3 then sends it
// expanded.
TEST_F(HarbelinTmuxTest, AltMEditsAMacroAndShiftF3SendsIt) {
  ASSERT_TRUE(StartOnTcpBoard());
  const std::string before = ReadWholeFile(dir_ / "harbelin.mac");
  ASSERT_EQ(before.size(), 600u);
  const size_t mark = board_->Received().size();

  pane_->Keys("M-m");
  ASSERT_TRUE(WaitUntil([&] { return Columns(pane_->Row(7), 6, 8) == "[Macros]"; }))
      << pane_->History();
  pane_->Keys("Down");
  pane_->Keys("Down");
  pane_->Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return Columns(pane_->Row(10), 10, 3) == "▓▓▓"; }))
      << pane_->History();
  pane_->Literal("ATDT$BOARD~m");
  pane_->Keys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return Columns(pane_->Row(10), 7, 16) == "3. ATDT$BOARD~m "; }))
      << pane_->History();
  pane_->Keys("Escape");
  ASSERT_TRUE(WaitUntil([&] { return !Contains(pane_->Row(7), "[Macros]"); }));

  std::string expected = before;
  expected.replace(120, 13,
                   "\x0c"
                   "ATDT$BOARD~m");
  EXPECT_EQ(ReadWholeFile(dir_ / "harbelin.mac"), expected);

  pane_->Keys("S-F3");
  ASSERT_TRUE(board_->WaitReceived("\r", kDeadlineMs, mark)) << board_->Received();
  EXPECT_EQ(board_->Received().substr(mark), "ATDT\r");  // no board dialed: $BOARD is empty
}

// A board's 500 lines, then F7: the viewer goes back to the first row that left the screen,
// finds a line, and shows nothing of what the board sends meanwhile until Esc, when the live
// screen has it all.
TEST_F(HarbelinTmuxTest, ScrollbackViewerFindsOldLinesWhileTheBoardGoesOn) {
  board_.emplace();
  Start(TcpLine());
  ASSERT_TRUE(PassSplash());
  ASSERT_TRUE(board_->WaitReceived(kInit + "\r"));
  std::string lines;
  for (int i = 1; i <= 500; ++i) lines += "line " + std::to_string(i) + "\r\n";
  board_->Send(lines);
  ASSERT_TRUE(pane_->WaitForRow(24, "line 500")) << pane_->History();
  pane_->Keys("F7");
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(25), " Scrollback "); }))
      << pane_->History();
  EXPECT_EQ(pane_->Row(24), "line 500");  // the live rows stay in place under the bar
  pane_->Keys("Home");
  ASSERT_TRUE(pane_->WaitForRow(1, "Harbelin v1.72")) << pane_->History();
  EXPECT_TRUE(Contains(pane_->Row(25), " Scrollback 1-24 of "));
  pane_->Keys("f");
  ASSERT_TRUE(WaitForBox("Find what text?")) << pane_->History();
  pane_->Literal("LINE 250");
  pane_->Keys("Enter");
  ASSERT_TRUE(pane_->WaitForRow(1, "line 250")) << pane_->History();
  EXPECT_TRUE(Contains(pane_->Row(25), "Found \"LINE 250\" on line")) << pane_->Row(25);
  auto styled = pane_->Styled();
  EXPECT_NE(Cell(styled, 1, 1).bg, Cell(styled, 10, 1).bg);  // the text found stands out

  board_->Send("meanwhile one\r\nmeanwhile two\r\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pane_->Row(1), "line 250");
  EXPECT_FALSE(Contains(pane_->Lines().back(), "meanwhile"));
  pane_->Keys("Escape");
  ASSERT_TRUE(pane_->WaitForRow(24, "meanwhile two")) << pane_->History();
  EXPECT_EQ(pane_->Row(23), "meanwhile one");
  EXPECT_EQ(pane_->Row(22), "line 500");
  // The terminal is the terminal again: a key goes to the board.
  const size_t mark = board_->Received().size();
  pane_->Literal("z");
  ASSERT_TRUE(board_->WaitReceived("z", kDeadlineMs, mark));
}

// ESC [ 6 n asks where the cursor is: the ANSI-BBS rendering (kept in harbelin.ans from the
// start) answers it, and after F8 the classic one answers nothing.
TEST_F(HarbelinTmuxTest, ACursorReportIsAnsweredInTheBbsRenderingOnly) {
  WriteWholeFile(dir_ / "harbelin.ans", "bbs\r\n");
  board_.emplace();
  Start(TcpLine());
  ASSERT_TRUE(PassSplash());
  ASSERT_TRUE(board_->WaitReceived(kInit + "\r"));
  size_t mark = board_->Received().size();
  board_->Send("\x1b[10;20H\x1b[6nbbs");
  ASSERT_TRUE(board_->WaitReceived("\x1b[10;20R", kDeadlineMs, mark)) << board_->Received();
  EXPECT_EQ(board_->Received().substr(mark), "\x1b[10;20R");
  ASSERT_TRUE(WaitUntil([&] { return Columns(pane_->Row(10), 20, 3) == "bbs"; }))
      << pane_->History();

  pane_->Keys("F8");
  ASSERT_TRUE(WaitForBox("ANSI-BBS rendering is now off.")) << pane_->History();
  ASSERT_TRUE(WaitBoxGone("ANSI-BBS rendering is now off."));
  EXPECT_EQ(ReadWholeFile(dir_ / "harbelin.ans"), "classic\r\n");
  mark = board_->Received().size();
  board_->Send("\x1b[12;20H\x1b[6nclassic");
  ASSERT_TRUE(WaitUntil([&] { return Columns(pane_->Row(12), 20, 7) == "classic"; }))
      << pane_->History();
  pane_->Literal("z");
  ASSERT_TRUE(board_->WaitReceived("z", kDeadlineMs, mark));
  EXPECT_EQ(board_->Received().substr(mark), "z");
}

// A line that takes nothing more (a serial port whose other end reads nothing: a pty that the
// test never reads): a paste fills every buffer on the way and the program waits for the line
// to take the next byte. SIGTERM still ends it, through its own exit path, and gives the
// terminal back.
TEST_F(HarbelinTmuxTest, ASignalEndsTheProgramWhileItWaitsForALineThatTakesNothing) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string port = ptsname(master);

  StartWithPid(port);
  ASSERT_TRUE(PassSplash());
  PasteMegabyte(dir_, *pane_);
  pane_->Keys("M-x");
  // Far more than the line holds: the program waits in the middle of the paste, and the Alt-X
  // typed after it waits its turn.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_FALSE(Contains(pane_->Row(13), "Exit Harbelin")) << pane_->History();
  ASSERT_GT(Pid(), 0);
  ASSERT_EQ(kill(Pid(), SIGTERM), 0);
  EXPECT_EQ(ExitCode(), 128 + SIGTERM) << pane_->History();
  EXPECT_TRUE(ModesRestored());
  EXPECT_EQ(pane_->Format("#{alternate_on}"), "0");
  EXPECT_FALSE(Contains(pane_->History(), "Error # ")) << pane_->History();
  close(master);
}

}  // namespace
}  // namespace harbelin
