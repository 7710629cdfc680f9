// Starting other programs and waiting for them. A child starts with the default signal
// dispositions and nothing blocked, whatever this program has set for itself.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace harbelin {

struct SpawnOptions {
  int stdin_fd = -1;   // becomes the child's standard input; -1 keeps ours
  int stdout_fd = -1;  // becomes its standard output (it may be stdin_fd); -1 keeps ours
  bool quiet = false;  // its standard output and error go to /dev/null
  // It leads a process group of its own (its pid is the group's), so that a signal to the group
  // reaches whatever it starts as well.
  bool own_group = false;
};

// Starts args[0] (looked up in PATH) with args; the child's pid, or -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const SpawnOptions& options = {});

// Waits for the child to end: its exit code, 128 plus the signal that ended it, or -1.
int WaitChild(pid_t pid);

}  // namespace harbelin
