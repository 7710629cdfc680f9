// A null-modem cable made of two ptys joined by socat: the program's end is named as a user
// would name /dev/ttyUSB0, the peer's end is where the test (or a program it starts) sits.
#pragma once

#include <sys/types.h>

#include <string>

namespace harbelin {

class PtyPair {
 public:
  // Starts socat and waits for both ends; ok() is false when socat is missing or failed.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return !device_.empty(); }
  // The program's end, as a real device path (/dev/pts/N).
  const std::string& device() const { return device_; }
  // The peer's end, a path to open.
  const std::string& peer() const { return peer_; }

 private:
  std::string dir_, device_, peer_;
  pid_t socat_ = 0;
};

}  // namespace harbelin
