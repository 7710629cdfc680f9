// The program's end: the run-time error, the exit code and the chain of exit hooks. Every end
// of the program, normal or not, runs the chain once, last hook first.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace harbelin {

// Where a failure is raised: the caller's file and line, taken as a default argument as
// std::source_location would be (which not every compiler of ours provides yet).
struct SourcePlace {
  const char* file;
  unsigned line;
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE()) {
    return SourcePlace{file, line};
  }
};

// A failure the program cannot go on from: a DOS-style number (2 file not found, 3 path not
// found, 5 access denied, 100 read past end, 101 write failed, 203 heap overflow, 255 any other
// failure), what failed in words ("harbelin.cnf: shorter than 512 bytes"), and a stable
// description of where it was raised, two numbers shown as "segment:offset".
struct RunTimeError : std::runtime_error {
  RunTimeError(int error_code, std::string what_failed, uint16_t where_segment,
               uint16_t where_offset);
  int code;
  std::string words;
  uint16_t segment, offset;
};

// Throws RunTimeError with the words "file: reason" (the reason alone when file is empty). The
// place is derived from the caller's source location, so the same failure always reports the
// same address.
[[noreturn]] void RunError(int code, std::string_view file, std::string_view reason,
                           SourcePlace where = SourcePlace::current());

// Ends the program with an exit code; main() catches it and runs the exit chain. A halt made by
// a terminating signal names it: the program then ends as the user's own exit does, without
// the error box.
struct ProgramHalt {
  int code;
  int signal = 0;
};
[[noreturn]] void Halt(int code);

// The exit hook chain. A module that chains itself in keeps the hook then in force
// (GetExitHook), installs its own (SetExitHook), and its hook puts the saved one back before
// returning, so the rest of the chain runs after it.
using ExitHook = void (*)();
ExitHook GetExitHook();
void SetExitHook(ExitHook hook);

// What the hooks see of the end: the exit code, the signal that asked for it (0 for none), and
// for a run-time error what failed and where it was raised (0:0 otherwise). A hook may
// suppress the run-time's own error report.
struct ExitState {
  int code = 0;
  int signal = 0;
  bool run_time_error = false;
  std::string words;
  uint16_t segment = 0, offset = 0;
  bool report_suppressed = false;
};
ExitState& TheExitState();

// Runs body and tells how it ended: code 0 when it returned; the code (and signal) of a
// ProgramHalt; a RunTimeError as it was raised; running out of memory as run-time error 203;
// any other exception as run-time error 255 with its text. Nothing thrown passes through.
ExitState RunToEnd(const std::function<void()>& body);

// Runs the chain for an end with this state: calls the hook in force until none is left.
void RunExitChain(const ExitState& state);

// The run-time's own report of a run-time error that no hook suppressed, for the user's
// terminal once the full screen is left: "Runtime error 100 at 3A7F:0093." and the words;
// nothing for any other end.
std::vector<std::string> RunTimeReport(const ExitState& state);

}  // namespace harbelin
