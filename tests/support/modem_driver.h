// The built-in modem driven as the serial layer's service thread drives it, for its tests: a
// poll loop over its descriptors and those of a peer that the test serves in the same loop,
// with what the program would receive collected in dte. Questions that a call asks are answered
// on the way, as the foreground's line wait answers them.
#pragma once

#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/line/modem.h"

namespace harbelin {

class ModemDriver {
 public:
  // A modem that looks numbers up (and keeps SSH host keys) in a directory of its own, removed
  // at the end.
  ModemDriver();
  ~ModemDriver();
  ModemDriver(const ModemDriver&) = delete;
  ModemDriver& operator=(const ModemDriver&) = delete;

  Modem& modem() { return *modem_; }
  const std::string& dir() const { return dir_; }

  // A peer served in the same loop: it adds its descriptors, and is serviced after each poll.
  std::function<void(std::vector<pollfd>&)> peer_fds;
  std::function<void()> peer_service;

  // Offers the text to the modem as the program types it, serving the loop while the modem
  // takes no more; false when it would not take it all.
  bool Type(const std::string& text);
  // One pass of the loop: poll, service, answer questions, take what the program receives.
  void PumpOnce(int max_wait_ms);
  // Serves the loop until done() holds (true) or limit_ms have passed (false).
  bool PumpUntil(const std::function<bool()>& done, int limit_ms = 5000);
  void PumpFor(int ms);
  // Waits until what the program received ends in `end`; false at the deadline.
  bool DteEndsWith(const std::string& end, int limit_ms = 5000);

  std::string dte;  // what the program received from the modem
  // Each pass of PumpUntil waits for the modem's own descriptors and time-out only, as the
  // service thread does, with no wake-up of the loop's own: a wait the modem forgot to ask for
  // stalls the test. Its peers then serve themselves, on threads of their own.
  bool event_driven = false;

 private:
  // Appends what the program receives to dte; whether there was anything.
  bool TakeReceived();

  std::string dir_;
  std::unique_ptr<Modem> modem_;
};

}  // namespace harbelin
