/*
 * Prints the failure and its place to stderr, then aborts.
 */
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace harbelin {

void Fatal(std::string_view what, SourcePlace where) {
  // The view may lack a terminating null, so its size bounds the print.
  std::fprintf(stderr, "harbelin: %s:%u: %.*s\n", where.file, where.line,
               static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace harbelin
