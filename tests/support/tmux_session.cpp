/*
 * Runs programs and collects their output, and on top of that drives a tmux server of its own for
 * each pane, whose screen the tests read back as text or styled cells. Every tmux command passes
 * through Tmux, RunCaptured and Spawn in turn. The reading methods take a fresh capture at each
 * call, and the waiting ones repeat them through WaitUntil. The constructor starts the watchdog
 * before the session, so that a server never runs unguarded once the watchdog is up; the
 * destructor notes the pane's processes before it kills the server, since tmux can no longer name
 * them afterwards.
 */
#include "support/tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "platform/dos/dos_system.h"
#include "support/work_dir.h"

extern char** environ;

namespace harbelin {
namespace {

namespace fs = std::filesystem;

// Starts a program with the given descriptors as its standard input and output (-1 for
// /dev/null); standard error is /dev/null. posix_spawn, because the test may run threads of its
// own (a test board), and a plain fork could copy a lock that one of them holds.
pid_t Spawn(const std::vector<std::string>& argv, int in_fd, int out_fd) {
  std::vector<char*> args;
  // The pointers lead into argv's own strings, which live until the spawn has returned.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in_fd >= 0) {
    // The copy made by dup2 is not close-on-exec, so the program keeps it while the original pipe
    // ends vanish at exec.
    posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // After a failure the value of pid is not specified, so it is set back to -1 for the callers'
  // checks.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Every process by its parent, from /proc.
std::multimap<pid_t, pid_t> ChildrenByParent() {
  std::multimap<pid_t, pid_t> children;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename();
    // Only entries made of digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadWholeFile(entry.path() / "stat");
    // The command name in parentheses may hold anything; the fields after it are plain.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    // From "812 (my (x) sh) S 800 ..." the text after the last parenthesis gives state S and
    // parent 800, so 812 is filed under 800.
    if (fields >> state >> parent) children.emplace(parent, std::stoi(name));
  }
  return children;
}

// Waits until every process of the list has ended, or the deadline has passed. The processes
// are not our children, so a pidfd is what tells of their end without polling.
void WaitForEnd(const std::vector<int>& pidfds, int deadline_ms) {
  std::vector<pollfd> fds;
  for (int fd : pidfds) fds.push_back(pollfd{fd, POLLIN, 0});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!fds.empty()) {
    // The time left is worked out anew each round, so processes ending one by one do not stretch
    // the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return;
    // A pidfd becomes readable when its process ends; that entry is dropped and the others are
    // waited for.
    std::erase_if(fds, [](const pollfd& p) { return p.revents != 0; });
  }
}

}  // namespace

// Returns what the program wrote to standard output. The status is its exit code, or -1 when it
// could not be started or was ended by a signal.
std::string RunCaptured(const std::vector<std::string>& argv, int* status) {
  if (status != nullptr) *status = -1;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = Spawn(argv, -1, out[1]);
  // Our copy of the write end has to go first, or the read below would never see the end of the
  // output. Reading comes before waitpid, because a program that fills the pipe would otherwise
  // never finish.
  close(out[1]);
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  if (pid < 0) return text;
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (status != nullptr) *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return text;
}

bool HaveTmux() {
  int status = -1;
  RunCaptured({"tmux", "-V"}, &status);
  return status == 0;
}

// A closing newline adds no empty line, but empty lines within are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lead byte alone decides the length: 0xE2 takes three bytes. A stray continuation byte stands
// by itself, and a sequence cut off at the end of the line gives a shorter last piece.
std::vector<std::string> Utf8Chars(const std::string& line) {
  std::vector<std::string> chars;
  for (size_t i = 0; i < line.size();) {
    size_t length = 1;
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    chars.push_back(line.substr(i, length));
    i += length;
  }
  return chars;
}

// Columns count from 1, one for each character, and first must be at least 1. From "abcdef", first
// 3 and count 2 give "cd"; a range past the end gives what there is.
std::string Columns(const std::string& line, int first, int count) {
  std::vector<std::string> chars = Utf8Chars(line);
  std::string text;
  for (int col = first; col < first + count && col <= static_cast<int>(chars.size()); ++col) {
    text += chars[static_cast<size_t>(col - 1)];
  }
  return text;
}

// Walks the capture once, keeping the current style in a cell without a character and copying it
// for each character read. The style carries over line ends, and a final newline leaves an empty
// last row.
std::vector<std::vector<StyledCell>> ParseStyled(const std::string& capture) {
  std::vector<std::vector<StyledCell>> rows(1);
  StyledCell style;
  for (size_t i = 0; i < capture.size();) {
    if (capture[i] == '\n') {
      rows.emplace_back();
      ++i;
    } else if (capture.compare(i, 2, "\x1b[") == 0) {
      // Escape sequences are all taken to be colour and attribute settings, which end in "m"; one
      // without its end stops the parsing.
      size_t end = capture.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> params;
      std::istringstream in(capture.substr(i + 2, end - i - 2));
      // "\x1b[1;31m" gives 1 and 31, hence bold and colour 1. An empty parameter counts as 0, and
      // so does an empty list, which resets the style.
      for (std::string p; std::getline(in, p, ';');) params.push_back(p.empty() ? 0 : std::stoi(p));
      if (params.empty()) params.push_back(0);
      for (size_t k = 0; k < params.size(); ++k) {
        int p = params[k];
        if (p == 0) {
          style = StyledCell{};
        } else if (p == 1) {
          style.bold = true;
        } else if (p == 5) {
          style.blink = true;
        } else if (p == 22) {
          style.bold = false;
        } else if (p == 25) {
          style.blink = false;
        } else if (p >= 30 && p <= 37) {
          style.fg = p - 30;
        } else if (p == 39) {
          style.fg = -1;
        } else if (p >= 40 && p <= 47) {
          style.bg = p - 40;
        } else if (p == 49) {
          style.bg = -1;
        } else if (p >= 90 && p <= 97) {
          // The bright colours follow the eight plain ones: 91 becomes 91 - 90 + 8 = 9.
          style.fg = p - 90 + 8;
        } else if (p >= 100 && p <= 107) {
          style.bg = p - 100 + 8;
        } else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          (p == 38 ? style.fg : style.bg) = params[k + 2];
          // Steps over the 5 and the colour number, which would otherwise be read as settings: the
          // rest of "38;5;1" would switch on blink and bold.
          k += 2;
        } else if ((p == 38 || p == 48) && k + 4 < params.size() && params[k + 1] == 2) {
          (p == 38 ? style.fg : style.bg) = RgbColour(params[k + 2], params[k + 3], params[k + 4]);
          // Steps over the 2 and the three colour parts in the same way.
          k += 4;
        }
      }
      i = end + 1;
    } else {
      // No UTF-8 character is longer than four bytes, so a piece of that size holds the whole of
      // the next one.
      std::string ch = Utf8Chars(capture.substr(i, 4)).front();
      StyledCell cell = style;
      cell.ch = ch;
      rows.back().push_back(cell);
      i += ch.size();
    }
  }
  return rows;
}

// The condition is tried before the clock is looked at, so it is tested at least once. A try under
// way is not cut short, so a slow condition can outlast the deadline.
bool WaitUntil(const std::function<bool()>& condition, int deadline_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TmuxPane::TmuxPane(int cols, int rows, const std::string& command, const fs::path& cleanup_dir,
                   const fs::path& output_log) {
  static int serial = 0;
  // The process id and a running number keep panes apart: the second one of process 812 gets
  // "harbelin-tmux-812-2".
  socket_ = "harbelin-tmux-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
  // The watchdog waits on a pipe whose other end only this object holds: when the test process
  // dies, the pipe closes without the word "done", and the watchdog cleans up after it.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) == 0) {
    // At the end of the pipe, read leaves word empty, which is not "done", and the cleanup runs.
    // The directory comes in as $1, after the "sh" that fills $0; when it is empty, nothing is
    // removed.
    const std::string script = "read -r word; [ \"$word\" = done ] || { tmux -L " +
                               ShellQuote(socket_) +
                               " -f /dev/null kill-server; [ -z \"$1\" ] || rm -rf -- \"$1\"; }";
    watchdog_ = Spawn({"sh", "-c", script, "sh", cleanup_dir.string()}, pipe_fds[0], -1);
    close(pipe_fds[0]);
    // This end is close-on-exec, so no program started later inherits it. A tmux server holding a
    // copy would keep the pipe open after the test's death, and the watchdog would wait on.
    watchdog_fd_ = pipe_fds[1];
  }
  // Remain-on-exit is set before the pane starts, so that even a command that ends at once
  // leaves its last screen to read. The pane's output is read only once the commands given here
  // are done, so a pipe set up among them misses nothing.
  std::vector<std::string> args = {"start-server",
                                   ";",
                                   "set-option",
                                   "-g",
                                   "remain-on-exit",
                                   "on",
                                   ";",
                                   "new-session",
                                   "-d",
                                   "-s",
                                   "t",
                                   "-x",
                                   std::to_string(cols),
                                   "-y",
                                   std::to_string(rows),
                                   command};
  if (!output_log.empty()) {
    // With -O only what the pane prints goes to the log.
    args.insert(args.end(),
                {";", "pipe-pane", "-O", "-t", "t", "cat > " + ShellQuote(output_log.string())});
  }
  // All the commands go in one run, since a tmux server without a session would by default exit
  // between separate ones.
  Tmux(args);
}

TmuxPane::~TmuxPane() {
  std::vector<int> pidfds;
  for (pid_t pid : PaneProcesses()) {
    // A pidfd stays tied to this very process, even if its number is given to another later. A
    // process that has already ended yields none and needs no waiting.
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) pidfds.push_back(fd);
  }
  Tmux({"kill-server"});
  // Once this returns, the pane's programs have ended or ten seconds have passed, so the caller
  // does not usually find them still writing files.
  WaitForEnd(pidfds, 10000);
  for (int fd : pidfds) close(fd);
  if (watchdog_fd_ >= 0) {
    (void)!write(watchdog_fd_, "done\n", 5);
    close(watchdog_fd_);
  }
  if (watchdog_ > 0) {
    while (waitpid(watchdog_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

std::string TmuxPane::Tmux(std::vector<std::string> args) const {
  // The user's own configuration is kept out, and the socket name leads to this object's server
  // alone. The exit status is dropped, so a failed command shows only as missing output.
  args.insert(args.begin(), {"tmux", "-u", "-f", "/dev/null", "-L", socket_});
  return RunCaptured(args);
}

std::vector<std::string> TmuxPane::Lines() const {
  return SplitLines(Tmux({"capture-pane", "-p", "-t", "t"}));
}

// Rows count from 1; one outside the capture reads as empty, just like a blank row.
std::string TmuxPane::Row(int row) const {
  std::vector<std::string> lines = Lines();
  return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(row - 1)]
                                                           : "";
}

std::vector<std::vector<StyledCell>> TmuxPane::Styled() const {
  return ParseStyled(Tmux({"capture-pane", "-e", "-p", "-t", "t"}));
}

std::string TmuxPane::History() const {
  // Starts 100 lines back in the scrollback and runs to the end of the screen, so WaitForText also
  // finds text that has scrolled away.
  return Tmux({"capture-pane", "-p", "-S", "-100", "-t", "t"});
}

std::string TmuxPane::Format(const std::string& format) const {
  std::string text = Tmux({"display-message", "-p", "-t", "t", format});
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// tmux looks the word up as a key name first: "Enter" presses that key, whereas Literal would type
// its five letters.
void TmuxPane::Keys(const std::string& key) const {
  Tmux({"send-keys", "-t", "t", key});
}

void TmuxPane::Literal(const std::string& text) const {
  Tmux({"send-keys", "-t", "t", "-l", text});
}

void TmuxPane::Paste(const fs::path& file) const {
  Tmux({"load-buffer", "-b", "paste", file.string()});
  // With -r line feeds arrive as they are instead of as carriage returns, and -d deletes the
  // buffer after use.
  Tmux({"paste-buffer", "-d", "-r", "-b", "paste", "-t", "t"});
}

bool TmuxPane::WaitForRow(int row, const std::string& text) const {
  // The whole row has to match, not just a part of it; capture-pane leaves off trailing spaces.
  return WaitUntil([&] { return Row(row) == text; });
}

bool TmuxPane::WaitForText(const std::string& text) const {
  return WaitUntil([&] { return History().find(text) != std::string::npos; });
}

std::vector<pid_t> TmuxPane::PaneProcesses() const {
  const std::string pane_pid = Format("#{pane_pid}");
  // Without a server or a pane the answer is no number, and std::stoi below would throw on it.
  if (pane_pid.empty() || pane_pid.find_first_not_of("0123456789") != std::string::npos) return {};
  const std::multimap<pid_t, pid_t> children = ChildrenByParent();
  std::vector<pid_t> processes = {std::stoi(pane_pid)};
  // The list grows while it is walked, so it is indexed rather than iterated. If 100 has children
  // 101 and 102, and 101 has 103, the result is 100, 101, 102, 103.
  for (size_t i = 0; i < processes.size(); ++i) {
    auto [first, last] = children.equal_range(processes[i]);
    for (auto it = first; it != last; ++it) processes.push_back(it->second);
  }
  return processes;
}

}  // namespace harbelin
