// The fixtures of the end-to-end tests: the real harbelin binary in a tmux pane (80x25 unless
// the test says otherwise), in an empty directory of its own, talking to a test board over a raw
// TCP line or through the built-in modem. Each test program is one source file, so the helpers live
// here whole.
#ifndef HARBELIN_TESTS_E2E_HARBELIN_TMUX_FIXTURE_H
#define HARBELIN_TESTS_E2E_HARBELIN_TMUX_FIXTURE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "gtest/gtest.h"
#include "platform/dos/dos_system.h"
#include "support/test_board.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace harbelin {

namespace fs = std::filesystem;

inline const std::string kInit = "ate1q0v1x3s0=0s11=55m1";
inline const std::string kFarewell = "Thanks for using Harbelin v1.72!";
inline const std::string kSplashPrompt = "Press any key to continue...";
// Row 1 with the bar open; capture-pane drops the trailing blanks.
inline const std::string kBarRow = "  Dial  File  Modem  Screen  Other  eXit";
inline const std::string kStatusHead = " Harbelin │ On-Line  │  2400 │  F1 - Help  │";

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// "hh:mm:ss" (hours may have a blank for a leading zero) as seconds; -1 when it is no time.
inline int Seconds(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char tail = 0;
  if (text.size() != 8 || sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail) != 3) return -1;
  return h * 3600 + m * 60 + s;
}

// Whether this test may mount a tmpfs in a mount namespace of its own.
inline bool CanMountTmpfs() {
  int status = -1;
  RunCaptured({"unshare", "-rm", "sh", "-c", "mkdir -p probe && mount -t tmpfs tmpfs probe"},
              &status);
  std::filesystem::remove("probe");
  return status == 0;
}

// Runs a script in a mount namespace of its own (as its root), where it may mount file systems
// that vanish with it.
inline std::string InNamespace(const std::string& script) {
  return "unshare -rm sh -c " + ShellQuote(script);
}

// The pane and terminal that harbelin runs in.
struct Setting {
  std::string term = "xterm-256color";
  int rows = 25;
  int cols = 80;
  std::string locale = "C.UTF-8";   // LANG and LC_ALL
  bool log_output = false;          // every byte it writes copied to the output log
  std::vector<std::string> args{};  // its command line
  std::vector<std::string> env{};   // NAME=value, added to its environment last
};

class HarbelinTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }

  std::string TcpLine() const { return "tcp:127.0.0.1:" + std::to_string(board_->port()); }

  // The shell command that runs harbelin; com2 is what HARBELIN_COM2 says, empty for the
  // built-in modem.
  static std::string Harbelin(const std::string& com2 = "", const Setting& setting = {}) {
    std::string env =
        "env -u HARBELIN_COM1 -u HARBELIN_COM2 -u HARBELIN_COM3 -u HARBELIN_COM4 "
        "-u HARBELIN_PRINTER -u HARBELIN_DIR TERM=" +
        setting.term + " LANG=" + setting.locale + " LC_ALL=" + setting.locale;
    if (!com2.empty()) env += " HARBELIN_COM2=" + ShellQuote(com2);
    for (const std::string& assignment : setting.env) env += " " + ShellQuote(assignment);
    std::string command = ShellQuote(HARBELIN_PATH);
    for (const std::string& arg : setting.args) command += " " + ShellQuote(arg);
    return env + " " + command;
  }

  // Runs a shell script in a new pane, in the test's directory; the pane stays readable after.
  void StartScript(const std::string& script, const Setting& setting = {}) {
    pane_.emplace(setting.cols, setting.rows,
                  "cd " + ShellQuote(dir_.string()) + " && " + script + "; sleep 600", dir_,
                  setting.log_output ? OutputLog() : fs::path());
  }
  fs::path OutputLog() const { return dir_ / "terminal.out"; }

  // Starts harbelin in a new pane. The pane's shell reports the exit code and then keeps the
  // pane readable.
  void Start(const std::string& com2 = "", const Setting& setting = {}) {
    StartScript(Harbelin(com2, setting) + "; echo EXIT=$?", setting);
  }

  // Starts it as Start does, keeping its process number in the file "pid" and the terminal's
  // modes before and after it in "before" and "after".
  void StartWithPid(const std::string& com2 = "") {
    StartScript("stty -a > before; sh -c " + ShellQuote("echo $$ > pid && exec " + Harbelin(com2)) +
                "; echo EXIT=$?; stty -a > after");
  }
  pid_t Pid() const { return std::atoi(ReadWholeFile(dir_ / "pid").c_str()); }
  // Whether the terminal's modes after the end are those before the start.
  bool ModesRestored() const {
    return WaitUntil([&] { return !ReadWholeFile(dir_ / "after").empty(); }) &&
           ReadWholeFile(dir_ / "after") == ReadWholeFile(dir_ / "before");
  }

  // Waits for the splash. A first start shows the setup menu before it: Esc leaves the menu,
  // then N keeps the defaults.
  ::testing::AssertionResult SplashShown() const {
    auto splash = [&] { return Columns(pane_->Row(24), 28, 28) == kSplashPrompt; };
    auto setup = [&] { return Columns(pane_->Row(2), 6, 7) == "[Setup]"; };
    if (WaitUntil([&] { return splash() || setup(); }) && setup()) {
      pane_->Keys("Escape");
      if (!WaitUntil([&] { return Contains(pane_->Row(22), "Save these changes? (Y/n)"); })) {
        return ::testing::AssertionFailure() << "no save question:\n" << pane_->History();
      }
      pane_->Keys("n");
    }
    if (WaitUntil(splash)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no splash:\n" << pane_->History();
  }

  // Waits for the splash, presses a key and waits for the banner.
  ::testing::AssertionResult PassSplash() const {
    if (auto shown = SplashShown(); !shown) return shown;
    pane_->Keys("Space");
    if (pane_->WaitForRow(5, "Sending initialization string:")) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no banner:\n" << pane_->History();
  }

  // A raw TCP board, the program started on it and past the splash, and the init string
  // received.
  ::testing::AssertionResult StartOnTcpBoard(const Setting& setting = {}) {
    board_.emplace();
    Start(TcpLine(), setting);
    if (auto passed = PassSplash(); !passed) return passed;
    if (!board_->WaitReceived(kInit + "\r")) {
      return ::testing::AssertionFailure() << "no init string: " << board_->Received();
    }
    return ::testing::AssertionSuccess();
  }

  // Waits until the program has ended; its exit code, or -1 when it does not end in time.
  int ExitCode() const {
    std::string history;
    if (!WaitUntil([&] { return Contains(history = pane_->History(), "EXIT="); })) return -1;
    return std::atoi(history.c_str() + history.rfind("EXIT=") + 5);
  }

  bool WaitForBox(const std::string& text) const {
    return WaitUntil([&] { return Contains(pane_->Row(13), text); });
  }
  bool WaitBoxGone(const std::string& text) const {
    return WaitUntil([&] { return !Contains(pane_->Row(13), text); });
  }

  // Runs the program once with the built-in modem and leaves it, so that it writes its files;
  // then edit changes the settings of the harbelin.cnf it wrote, which is written back.
  ::testing::AssertionResult MakeConfig(const std::function<void(ConfigRecord&)>& edit = nullptr) {
    Start();
    if (auto passed = PassSplash(); !passed) return passed;
    pane_->Keys("M-x");
    if (!WaitForBox("Exit Harbelin (Y/n)?")) return ::testing::AssertionFailure() << "no exit box";
    pane_->Keys("y");
    if (int code = ExitCode(); code != 0) {
      return ::testing::AssertionFailure() << "first run ended with " << code;
    }
    pane_.reset();
    std::optional<ConfigRecord> config = ReadConfig();
    if (!config) return ::testing::AssertionFailure() << "harbelin.cnf is not a settings record";
    if (edit) edit(*config);
    std::array<uint8_t, kConfigRecordSize> image{};
    EncodeConfig(*config, image);
    std::ofstream cnf(dir_ / "harbelin.cnf", std::ios::binary | std::ios::trunc);
    cnf.write(reinterpret_cast<const char*>(image.data()), image.size());
    if (!cnf) return ::testing::AssertionFailure() << "cannot write harbelin.cnf";
    return ::testing::AssertionSuccess();
  }

  // The settings in harbelin.cnf as the program wrote them; none when it is not 512 bytes.
  std::optional<ConfigRecord> ReadConfig() const {
    const std::string written = ReadWholeFile(dir_ / "harbelin.cnf");
    std::array<uint8_t, kConfigRecordSize> image{};
    if (written.size() != image.size()) return std::nullopt;
    std::copy(written.begin(), written.end(), image.begin());
    return DecodeConfig(image);
  }

  const StyledCell& Cell(const std::vector<std::vector<StyledCell>>& styled, int col,
                         int row) const {
    static const StyledCell kNone{};
    if (row < 1 || row > static_cast<int>(styled.size())) return kNone;
    const auto& cells = styled[static_cast<size_t>(row - 1)];
    return col >= 1 && col <= static_cast<int>(cells.size()) ? cells[static_cast<size_t>(col - 1)]
                                                             : kNone;
  }

  // Destroyed in reverse order: the program ends, then the board hangs up, then the directory
  // goes.
  ScopedWorkDir work_dir_;
  const fs::path dir_ = work_dir_.path();
  std::optional<TestBoard> board_;
  std::optional<TmuxPane> pane_;
};

class DialingTmuxTest : public HarbelinTmuxTest {
 protected:
  static DialEntry Board(const std::string& name, const std::string& number) {
    DialEntry e = EmptyEntry();
    e.Name = name;
    e.Number = number;
    return e;
  }
  // harbelin.dir with these entries first and empty ones after them.
  void PutDirectory(const std::vector<DialEntry>& entries) const {
    std::string file;
    std::array<uint8_t, kDialEntrySize> image{};
    for (size_t i = 0; i < kDirectoryEntries; ++i) {
      EncodeDialEntry(i < entries.size() ? entries[i] : EmptyEntry(), image);
      file.append(image.begin(), image.end());
    }
    WriteWholeFile(dir_ / "harbelin.dir", file);
  }
  DialEntry Entry(size_t position) const {
    const std::string file = ReadWholeFile(dir_ / "harbelin.dir");
    std::array<uint8_t, kDialEntrySize> image{};
    if (file.size() >= (position + 1) * kDialEntrySize) {
      std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(position * kDialEntrySize),
                  kDialEntrySize, image.begin());
    }
    return DecodeDialEntry(image);
  }
  static std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%m/%d/%y", &local);
    return text;
  }
  ::testing::AssertionResult DirectoryShown() const {
    if (WaitUntil([&] { return Contains(pane_->Row(1), "[Dialing Directory]"); })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no directory:\n" << pane_->History();
  }
  bool RowHas(int row, const std::string& text) const {
    return WaitUntil([&] { return Contains(pane_->Row(row), text); });
  }
};

}  // namespace harbelin

#endif  // HARBELIN_TESTS_E2E_HARBELIN_TMUX_FIXTURE_H
