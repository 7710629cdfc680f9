// A broken promise inside the program (never bad input, which gets a message): says what and
// where (file and line) on stderr and stops at once, without the exit chain, whose hooks may
// rely on what broke.
#pragma once

#include <string_view>

#include "platform/exit_hooks.h"

namespace harbelin {

[[noreturn]] void Fatal(std::string_view what, SourcePlace where = SourcePlace::current());

inline void Check(bool holds, std::string_view what, SourcePlace where = SourcePlace::current()) {
  if (!holds) Fatal(what, where);
}

}  // namespace harbelin
