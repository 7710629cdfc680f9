/*
 * Spawns socat with two raw ptys and polls for their links, for up to 500 rounds of 10 ms, or
 * about 5 seconds. Failing to start socat or to resolve the device link leaves device_ empty,
 * which is what ok() tests.
 */
#include "support/pty_pair.h"

#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace harbelin {

PtyPair::PtyPair() {
  if (access("/usr/bin/socat", X_OK) != 0) return;
  char pattern[] = "/tmp/harbelin-pty-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  dir_ = pattern;
  const std::string device_link = dir_ + "/device", peer_link = dir_ + "/peer";
  const std::string a = "pty,raw,echo=0,link=" + device_link;
  const std::string b = "pty,raw,echo=0,link=" + peer_link;
  const char* argv[] = {"/usr/bin/socat", a.c_str(), b.c_str(), nullptr};
  if (posix_spawn(&socat_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    // Zero keeps the destructor from signalling a process that was not started.
    socat_ = 0;
    return;
  }
  for (int i = 0;
       i < 500 && !(std::filesystem::exists(device_link) && std::filesystem::exists(peer_link));
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  char device[PATH_MAX];
  if (realpath(device_link.c_str(), device) == nullptr) return;
  device_ = device;
  peer_ = peer_link;
}

PtyPair::~PtyPair() {
  if (socat_ > 0) {
    kill(socat_, SIGTERM);
    // Reaps socat, so that it has ended before its directory is removed.
    waitpid(socat_, nullptr, 0);
  }
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

}  // namespace harbelin
