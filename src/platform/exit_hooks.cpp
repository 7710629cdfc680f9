#include "platform/exit_hooks.h"

#include <string>
#include <string_view>

namespace harbelin {
namespace {

ExitHook current_hook = nullptr;

std::string Describe(int code, uint16_t segment, uint16_t offset) {
  return "Run-time error " + std::to_string(code) + " at " + std::to_string(segment) + ":" +
         std::to_string(offset);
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

}  // namespace

RunTimeError::RunTimeError(int error_code, uint16_t where_segment, uint16_t where_offset)
    : std::runtime_error(Describe(error_code, where_segment, where_offset)),
      code(error_code),
      segment(where_segment),
      offset(where_offset) {}

void RunError(int code, SourcePlace where) {
  throw RunTimeError(code, SegmentOf(where.file), static_cast<uint16_t>(where.line));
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

void RunExitChain(const ExitState& state) {
  TheExitState() = state;
  // Each hook is taken out of force before it runs; it puts back the one it saved, so a hook
  // that forgets to do so ends the chain instead of running again.
  while (ExitHook hook = current_hook) {
    current_hook = nullptr;
    hook();
  }
}

}  // namespace harbelin
