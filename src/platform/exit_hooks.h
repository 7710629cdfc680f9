// The program's end: the run-time error, the exit code and the chain of exit hooks. Every end
// of the program, normal or not, runs the chain once, last hook first.
#pragma once

#include <cstdint>
#include <stdexcept>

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
// found, 5 access denied, 100 read past end, 101 write failed, ...) and a stable description of
// where it was raised, two numbers shown as "segment:offset".
struct RunTimeError : std::runtime_error {
  RunTimeError(int error_code, uint16_t where_segment, uint16_t where_offset);
  int code;
  uint16_t segment, offset;
};

// Throws RunTimeError; the place is derived from the caller's source location, so the same
// failure always reports the same address.
[[noreturn]] void RunError(int code, SourcePlace where = SourcePlace::current());

// Ends the program with an exit code; main() catches it and runs the exit chain.
struct ProgramHalt {
  int code;
};
[[noreturn]] void Halt(int code);

// The exit hook chain. A module that chains itself in keeps the hook then in force
// (GetExitHook), installs its own (SetExitHook), and its hook puts the saved one back before
// returning, so the rest of the chain runs after it.
using ExitHook = void (*)();
ExitHook GetExitHook();
void SetExitHook(ExitHook hook);

// What the hooks see of the end: the exit code, and for a run-time error where it was raised
// (0:0 otherwise). A hook may suppress the run-time's own error report.
struct ExitState {
  int code = 0;
  bool run_time_error = false;
  uint16_t segment = 0, offset = 0;
  bool report_suppressed = false;
};
ExitState& TheExitState();

// Runs the chain for an end with this state: calls the hook in force until none is left.
void RunExitChain(const ExitState& state);

}  // namespace harbelin
