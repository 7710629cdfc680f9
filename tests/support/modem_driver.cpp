/*
 * Runs the modem, and a peer if the test supplies one, through one poll loop. PumpOnce is the step
 * that the waiting methods repeat: it polls, services the modem before the peer, then appends the
 * output to dte. Tests judge progress by dte, so a condition on it changes only after a pass has
 * collected something.
 */
#include "support/modem_driver.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "platform/line/call_questions.h"

namespace harbelin {

ModemDriver::ModemDriver() {
  char pattern[] = "/tmp/harbelin-modem-XXXXXX";
  dir_ = mkdtemp(pattern);
  modem_ = std::make_unique<Modem>(dir_);
}

ModemDriver::~ModemDriver() {
  modem_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Each short send is followed by a pass of at most 10 ms in which the modem can make room, so 1000
// tries come to about ten seconds.
bool ModemDriver::Type(const std::string& text) {
  size_t done = 0;
  for (int tries = 0; done < text.size() && tries < 1000; ++tries) {
    done += modem().Send(reinterpret_cast<const uint8_t*>(text.data()) + done, text.size() - done);
    if (done < text.size()) PumpOnce(10);
  }
  return done == text.size();
}

void ModemDriver::PumpOnce(int max_wait_ms) {
  if (event_driven) {
    // Questions asked and what the modem said since the last pass: nothing would wake the
    // poll for them.
    AnswerCallQuestions();
    if (TakeReceived()) return;
  }
  std::vector<pollfd> fds;
  modem().AddPollFds(fds, false);
  // Counted before the peer adds its entries, so that Service is handed the modem's own and no
  // others.
  const size_t modem_fds = fds.size();
  if (peer_fds) peer_fds(fds);
  int timeout = modem().TimeoutMs();
  if (timeout < 0 || timeout > max_wait_ms) timeout = max_wait_ms;
  poll(fds.data(), fds.size(), timeout);
  modem().Service(fds.data(), modem_fds);
  if (peer_service) peer_service();
  AnswerCallQuestions();
  TakeReceived();
}

bool ModemDriver::TakeReceived() {
  const size_t before = dte.size();
  uint8_t buf[4096];
  while (size_t n = modem().Receive(buf, sizeof buf)) dte.append(reinterpret_cast<char*>(buf), n);
  return dte.size() > before;
}

bool ModemDriver::PumpUntil(const std::function<bool()>& done, int limit_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    // The cast cuts to whole milliseconds: with 0.4 ms left it gives 0, and the added 1 keeps poll
    // from spinning until the deadline.
    PumpOnce(event_driven ? static_cast<int>(left) + 1 : 20);
  }
  return true;
}

void ModemDriver::PumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) PumpOnce(10);
}

bool ModemDriver::DteEndsWith(const std::string& end, int limit_ms) {
  return PumpUntil(
      [&] {
        return dte.size() >= end.size() &&
               dte.compare(dte.size() - end.size(), end.size(), end) == 0;
      },
      limit_ms);
}

}  // namespace harbelin
