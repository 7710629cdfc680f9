// Driving programs in a real terminal for end-to-end tests: a tmux server of the test's own
// with one pane, keys typed with send-keys and the screen read with capture-pane, plus the
// small helpers that reading a captured screen needs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace harbelin {

// How long a test waits for something that should happen at once: generous, so that a loaded
// machine running many tests side by side does not fail them, and never spent when the
// condition holds sooner.
constexpr int kDeadlineMs = 20000;

// Runs a program (looked up in PATH) with its standard output captured; standard input and
// error are /dev/null. Returns what it printed; *status gets its exit code, -1 when it did not
// exit normally or could not be started.
std::string RunCaptured(const std::vector<std::string>& argv, int* status = nullptr);

// Whether a tmux client can be run.
bool HaveTmux();

std::vector<std::string> SplitLines(const std::string& text);

// The characters of a UTF-8 line, one string each, so that columns can be counted.
std::vector<std::string> Utf8Chars(const std::string& line);

// Columns first to first + count - 1 (1-based) of a line; fewer when the line is shorter.
std::string Columns(const std::string& line, int first, int count);

// A cell as tmux reports it with capture-pane -e: the character and its colours (ANSI numbers
// 0-15 or 256-colour numbers, -1 for the default, a 24-bit colour as RgbColour gives it) and
// attributes.
constexpr int RgbColour(int red, int green, int blue) {
  return (1 << 24) + red * 65536 + green * 256 + blue;
}
struct StyledCell {
  std::string ch;
  int fg = -1, bg = -1;
  bool bold = false, blink = false;
};

// The rows of a capture-pane -e text, each a row of cells.
std::vector<std::vector<StyledCell>> ParseStyled(const std::string& capture);

// Checks the condition every 20 ms until it holds (true) or deadline_ms have passed (false).
bool WaitUntil(const std::function<bool()>& condition, int deadline_ms = kDeadlineMs);

// One tmux server of its own (a socket unique to this process and pane) with one detached pane
// running a shell command. The pane stays readable after its command has ended. Should the test
// process die before the pane is destroyed, a watchdog kills the server and removes
// cleanup_dir (when given), so that nothing is left behind. With output_log, every byte the
// command writes to the terminal is also copied to that file, from its first on.
class TmuxPane {
 public:
  TmuxPane(int cols, int rows, const std::string& command,
           const std::filesystem::path& cleanup_dir = {},
           const std::filesystem::path& output_log = {});
  // Kills the server and waits (up to a deadline) until the pane's processes have ended, so
  // that none of them still writes into the test's files afterwards.
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Runs a tmux command against this server; returns what it printed.
  std::string Tmux(std::vector<std::string> args) const;
  // The visible rows, trailing blanks cut as capture-pane does.
  std::vector<std::string> Lines() const;
  // Row 1 is the pane's top line; rows past the captured text are empty.
  std::string Row(int row) const;
  std::vector<std::vector<StyledCell>> Styled() const;
  // The screen and its scrollback, for what a program printed after leaving full-screen mode.
  std::string History() const;
  // A tmux format expanded for the pane, such as "#{pane_title}".
  std::string Format(const std::string& format) const;
  // A key by its tmux name ("F1", "M-x", "C-Home", "Enter") or a string of them.
  void Keys(const std::string& key) const;
  // Text typed as it stands.
  void Literal(const std::string& text) const;
  // The contents of a file pasted into the pane at once, byte for byte, as a terminal's paste
  // does.
  void Paste(const std::filesystem::path& file) const;

  bool WaitForRow(int row, const std::string& text) const;
  // Waits until the text appears anywhere in the screen or its scrollback.
  bool WaitForText(const std::string& text) const;

 private:
  // The pane's process and all its descendants.
  std::vector<pid_t> PaneProcesses() const;

  std::string socket_;
  int watchdog_fd_ = -1;  // the watchdog acts when this, our end of its pipe, closes unannounced
  pid_t watchdog_ = -1;
};

}  // namespace harbelin
