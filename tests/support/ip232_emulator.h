// A modem emulator at the far end of an ip232 line, for tests: a loopback TCP listener served by
// a thread of its own, speaking ip232 as tcpser-style emulators do. It keeps the DTR changes and
// the data it receives, echoes the data back (0xFF doubled), raises and drops carrier detect when
// the test asks, and drops it by itself when DTR drops, hanging up as such an emulator does.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/unique_fd.h"

namespace harbelin {

class Ip232Emulator {
 public:
  // Starts listening; throws std::runtime_error when no socket can be had.
  Ip232Emulator();
  ~Ip232Emulator();
  Ip232Emulator(const Ip232Emulator&) = delete;
  Ip232Emulator& operator=(const Ip232Emulator&) = delete;

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Sets carrier detect (sends 0xFF 0x01 or 0xFF 0x00) on the connection.
  void SetCarrier(bool up);
  // Sends raw bytes as they are, escapes and all.
  void SendRaw(std::string_view bytes);
  // Closes the connection.
  void HangUp();

  // The data received, escapes removed; the DTR states received in turn ("1" raised, "0"
  // dropped); the raw bytes received.
  std::string Received() const;
  std::string DtrChanges() const;
  std::string Raw() const;
  // Waits up to deadline_ms until done() holds, looking again at each change; false at the
  // deadline.
  bool WaitUntil(const std::function<bool()>& done, int deadline_ms = 5000) const;

 private:
  void Serve();
  void Write(std::string_view bytes);  // with mu_ held

  uint16_t port_ = 0;  // before listener_, whose start sets it
  UniqueFd listener_;
  UniqueFd connection_;
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::string received_, dtr_, raw_;
  bool carrier_ = false;
  bool stopping_ = false;
  uint64_t changes_ = 0;
  std::thread thread_;
};

}  // namespace harbelin
