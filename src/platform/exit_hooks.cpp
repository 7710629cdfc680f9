#include "platform/exit_hooks.h"

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

namespace harbelin {
namespace {

ExitHook current_hook = nullptr;

constexpr int kHeapOverflow = 203;
constexpr int kOtherFailure = 255;

std::string Describe(int code, const std::string& words, uint16_t segment, uint16_t offset) {
  std::string text = "Run-time error " + std::to_string(code) + " at " + std::to_string(segment) +
                     ":" + std::to_string(offset);
  return words.empty() ? text : text + ": " + words;
}

// FNV-1a over the file's base name, folded to 16 bits: the same source file gives the same
// segment whatever directory it was built in.
uint16_t SegmentOf(std::string_view file_name) {
  size_t slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (char c : file_name) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return static_cast<uint16_t>(hash ^ (hash >> 16));
}

// An end by something that is no run-time error of ours: no place to report, 0:0.
ExitState Failure(int code, std::string words) {
  ExitState state;
  state.code = code;
  state.run_time_error = true;
  state.words = std::move(words);
  return state;
}

}  // namespace

RunTimeError::RunTimeError(int error_code, std::string what_failed, uint16_t where_segment,
                           uint16_t where_offset)
    : std::runtime_error(Describe(error_code, what_failed, where_segment, where_offset)),
      code(error_code),
      words(std::move(what_failed)),
      segment(where_segment),
      offset(where_offset) {}

void RunError(int code, std::string_view file, std::string_view reason, SourcePlace where) {
  std::string words(file);
  if (!words.empty()) words += ": ";
  words += reason;
  throw RunTimeError(code, std::move(words), SegmentOf(where.file),
                     static_cast<uint16_t>(where.line));
}

void Halt(int code) {
  throw ProgramHalt{code};
}

ExitHook GetExitHook() {
  return current_hook;
}

void SetExitHook(ExitHook hook) {
  current_hook = hook;
}

ExitState& TheExitState() {
  static ExitState state;
  return state;
}

ExitState RunToEnd(const std::function<void()>& body) {
  try {
    body();
    return ExitState{};
  } catch (const ProgramHalt& halt) {
    ExitState state;
    state.code = halt.code;
    state.signal = halt.signal;
    return state;
  } catch (const RunTimeError& error) {
    ExitState state = Failure(error.code, error.words);
    state.segment = error.segment;
    state.offset = error.offset;
    return state;
  } catch (const std::bad_alloc&) {
    return Failure(kHeapOverflow, "Heap overflow: the program ran out of memory");
  } catch (const std::exception& error) {
    return Failure(kOtherFailure, std::string("Unexpected failure: ") + error.what());
  } catch (...) {
    return Failure(kOtherFailure, "Unexpected failure of an unknown kind");
  }
}

void RunExitChain(const ExitState& state) {
  TheExitState() = state;
  // Each hook is taken out of force before it runs; it puts back the one it saved, so a hook
  // that forgets to do so ends the chain instead of running again.
  while (ExitHook hook = current_hook) {
    current_hook = nullptr;
    hook();
  }
}

std::vector<std::string> RunTimeReport(const ExitState& state) {
  if (!state.run_time_error || state.report_suppressed) return {};
  char head[64];
  std::snprintf(head, sizeof head, "Runtime error %d at %04X:%04X.", state.code, state.segment,
                state.offset);
  std::vector<std::string> lines{head};
  if (state.words.empty()) return lines;
  // A file name typed by the user goes to the terminal as text, never as its commands.
  std::string words = state.words;
  for (char& c : words) {
    if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) c = '?';
  }
  lines.push_back(std::move(words));
  return lines;
}

}  // namespace harbelin
