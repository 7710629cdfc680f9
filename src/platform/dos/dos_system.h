// The operating system's services besides files: the current directory, the environment and
// running programs (the command interpreter, or a program file directly).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_files.h"

namespace harbelin {

// The current directory as an absolute path ("" if it cannot be told, as when it was removed).
std::string GetCurrentDirectory();

// Changes the current directory; the last component of the path is matched without regard to
// letter case. On failure (3 path not found, 5 access denied) the directory stays as it was.
[[nodiscard]] DosStatus TryChangeDirectory(std::string_view path);
inline void ChangeDirectory(std::string_view path, SourcePlace where = SourcePlace::current()) {
  RaiseOnError(TryChangeDirectory(path), path, where);
}

// The value of an environment variable: the variable of exactly that name, else one whose name
// matches it without regard to letter case; "" when there is none.
std::string GetEnv(std::string_view name);

// The command interpreter: COMSPEC, else SHELL, else /bin/sh.
std::string CommandInterpreter();

// Quotes a text for the command interpreter, so that it reaches the program as one argument
// exactly as it stands. Callers put every file name or other outside text that they insert into
// a command line through this.
std::string ShellQuote(std::string_view text);

// What RunCommandInterpreter runs for a command line given in the DOS form: an empty line is an
// interactive interpreter; "/c" (any case) followed by a command becomes the interpreter with
// "-c" and the command; any other text becomes the interpreter's arguments, split at blanks.
// When the command's first word names a file in the current directory (without regard to case;
// a word without an extension may also name WORD.BAT), that file is run in its place as a shell
// script: directly when it is executable (so its #! line is honoured), else through /bin/sh.
std::vector<std::string> InterpreterCommand(std::string_view command_line);

// Runs the command interpreter with a DOS-form command line and waits for it to end. It leaves
// the full-screen mode for the program (Console::Suspend) and comes back to it afterwards
// (Console::Resume); meanwhile Ctrl-C and Ctrl-\ typed at the user's terminal reach only the
// program. It returns the exit status, 128 plus the signal that ended it, or -1 when the
// interpreter could not be started.
int RunCommandInterpreter(std::string_view command_line);

// Runs the command interpreter as RunCommandInterpreter does, with its standard input and
// output on io (one descriptor for both, such as a socket) and serve in place of the plain wait:
// serve gets the program's process id once it runs and returns when the program has ended,
// reaping it and giving its exit status. Standard error stays the user's terminal, but the
// keyboard stays this program's (Console::SuspendScreen), and the program leads a process group
// of its own (its pid), so that serve can end it with whatever it started.
int RunCommandInterpreterOn(std::string_view command_line, int io,
                            const std::function<int(int pid)>& serve);

}  // namespace harbelin
