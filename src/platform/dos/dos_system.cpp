#include "platform/dos/dos_system.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/process.h"

extern char** environ;

namespace harbelin {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Words separated by blanks; a double-quoted stretch keeps its blanks and loses its quotes.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      // Marks a word even if nothing follows the quote, so that "" yields an empty word. For
      // example, a "b c"d "" gives three words: a, then b cd, then an empty one.
      in_word = true;
    } else if (IsBlank(c) && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word.push_back(c);
      in_word = true;
    }
  }
  // The last word has no blank after it to end it; an unclosed quote also ends here, with its
  // blanks kept.
  if (in_word) words.push_back(word);
  return words;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A batch file named by the first word of a command, in the current directory.
std::optional<std::string> FindBatchFile(std::string_view word) {
  // A word with a slash is a path and is left to the shell.
  if (word.empty() || word.find('/') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> candidates{std::string(word)};
  // The name as written is tried first; a dot anywhere in the word rules out the added extension.
  if (word.find('.') == std::string_view::npos) candidates.push_back(std::string(word) + ".bat");
  for (const std::string& candidate : candidates) {
    std::string found = ResolveFileName(candidate);
    if (IsRegularFile(found)) return found;
  }
  return std::nullopt;
}

// Leaves the full-screen mode for the child (or only lends it the screen, keeping the keyboard)
// and ignores the keyboard's signals meanwhile, as a shell does while it waits for a command;
// both are undone on every way out.
class ChildSession {
 public:
  explicit ChildSession(bool keep_keyboard = false) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
    if (keep_keyboard) {
      TheConsole().SuspendScreen();
    } else {
      TheConsole().Suspend();
    }
  }
  ~ChildSession() {
    TheConsole().Resume();
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  ChildSession(const ChildSession&) = delete;
  ChildSession& operator=(const ChildSession&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

// The child owns the terminal meanwhile (ChildSession).
int SpawnAndWait(const std::vector<std::string>& args) {
  // Destroyed only after the return value is computed, so the console resumes once WaitChild is
  // done, or at once if Spawn failed.
  ChildSession session;
  const pid_t pid = Spawn(args);
  return pid < 0 ? -1 : WaitChild(pid);
}

}  // namespace

std::string GetCurrentDirectory() {
  // With a null buffer getcwd allocates one of the needed size, which must be freed here.
  char* path = getcwd(nullptr, 0);
  if (path == nullptr) return {};
  std::string result(path);
  free(path);
  return result;
}

DosStatus TryChangeDirectory(std::string_view path) {
  if (path.empty()) return {dos_error::kPathNotFound};
  std::string resolved = ResolveFileName(path);
  if (chdir(resolved.c_str()) == 0) return {};
  switch (errno) {
    case EACCES:
    case EPERM:
      return {dos_error::kAccessDenied};
    default:
      return {dos_error::kPathNotFound};
  }
}

std::string GetEnv(std::string_view name) {
  std::string exact(name);
  // A variable of the exact name wins even when its value is empty; the scan below runs only if
  // there is none.
  if (const char* value = getenv(exact.c_str())) return value;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view variable = *entry;
    size_t equals = variable.find('=');
    if (equals != std::string_view::npos && EqualIgnoringCase(variable.substr(0, equals), name)) {
      return std::string(variable.substr(equals + 1));
    }
  }
  return {};
}

std::string CommandInterpreter() {
  // An empty COMSPEC counts as unset, and so does an empty SHELL.
  if (std::string comspec = GetEnv("COMSPEC"); !comspec.empty()) return comspec;
  if (const char* shell = getenv("SHELL"); shell != nullptr && *shell != '\0') return shell;
  return "/bin/sh";
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::vector<std::string> InterpreterCommand(std::string_view command_line) {
  std::string shell = CommandInterpreter();
  std::string_view rest = TrimLeft(command_line);
  if (rest.empty()) return {shell};
  // The switch must stand as a word of its own: "/C dir" runs one command, while "/cdir" is split
  // into arguments.
  bool run_one = rest.size() >= 2 && rest[0] == '/' && AsciiUpper(rest[1]) == 'C' &&
                 (rest.size() == 2 || IsBlank(rest[2]));
  if (!run_one) {
    std::vector<std::string> args{shell};
    for (std::string& word : SplitCommandLine(rest)) args.push_back(std::move(word));
    return args;
  }
  std::string_view command = TrimLeft(rest.substr(2));
  size_t word_end = 0;
  while (word_end < command.size() && !IsBlank(command[word_end])) ++word_end;
  std::string line(command);
  if (std::optional<std::string> batch = FindBatchFile(command.substr(0, word_end))) {
    // The "./" keeps the shell from searching PATH. With a non-executable BUILD.BAT, "/c build x"
    // becomes /bin/sh './BUILD.BAT' x; the text after the first word is passed on untouched, for
    // the shell to parse.
    std::string script = ShellQuote("./" + *batch);
    bool executable = access(batch->c_str(), X_OK) == 0;
    line = (executable ? script : "/bin/sh " + script) + std::string(command.substr(word_end));
  }
  return {shell, "-c", line};
}

int RunCommandInterpreter(std::string_view command_line) {
  return SpawnAndWait(InterpreterCommand(command_line));
}

int RunCommandInterpreterOn(std::string_view command_line, int io,
                            const std::function<int(int pid)>& serve) {
  ChildSession session(true);
  SpawnOptions options;
  options.stdin_fd = options.stdout_fd = io;
  options.own_group = true;
  const pid_t pid = Spawn(InterpreterCommand(command_line), options);
  return pid < 0 ? -1 : serve(pid);
}

}  // namespace harbelin
