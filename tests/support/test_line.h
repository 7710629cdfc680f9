// Line devices for tests of the serial path. TestLine is for synchronous UARTs (com_attach_uart
// with ComUartMode::kSynchronous): the test queues what the line receives and reads what was sent,
// all in its own thread. PipeLine is for threaded UARTs: it reads and writes pipes, so that the
// service thread really polls and the test talks to it through the other ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/line/line_device.h"

namespace harbelin {

class TestLine : public LineDevice {
 public:
  std::string incoming;  // what the line will receive, taken from the front
  std::string sent;      // what the UART sent
  // How many more bytes Send takes before it refuses, as a line that stops taking bytes.
  size_t send_room = std::numeric_limits<size_t>::max();
  bool carrier = false;
  bool no_call = false;  // as the built-in modem without a call, whatever carrier says

  LineSettings line{};
  int line_changes = 0;
  bool dtr = false, rts = false;
  int modem_changes = 0;

  void AddPollFds(std::vector<pollfd>&, bool) override {}
  int TimeoutMs() override { return -1; }
  void Service(const pollfd*, size_t) override {}
  size_t Receive(uint8_t* buf, size_t n) override {
    n = std::min(n, incoming.size());
    std::memcpy(buf, incoming.data(), n);
    incoming.erase(0, n);
    return n;
  }
  size_t Send(const uint8_t* buf, size_t n) override {
    n = std::min(n, send_room);
    send_room -= n;
    sent.append(reinterpret_cast<const char*>(buf), n);
    return n;
  }
  void SetLine(const LineSettings& settings) override {
    line = settings;
    ++line_changes;
  }
  void SetModemLines(bool new_dtr, bool new_rts) override {
    dtr = new_dtr;
    rts = new_rts;
    ++modem_changes;
  }
  bool Carrier() override { return carrier; }
  bool KnowsNoCall() override { return no_call; }
};

// Receives what is written into from_line's other end and writes what the UART sends to
// to_line; takes both descriptors. Carrier is always on; DTR as the service thread last set it.
class PipeLine : public LineDevice {
 public:
  PipeLine(int from_line, int to_line) : rx_(from_line), tx_(to_line) {
    fcntl(rx_, F_SETFL, fcntl(rx_, F_GETFL) | O_NONBLOCK);
    fcntl(tx_, F_SETFL, fcntl(tx_, F_GETFL) | O_NONBLOCK);
  }
  ~PipeLine() override {
    if (rx_ >= 0) close(rx_);
    close(tx_);
  }

  void AddPollFds(std::vector<pollfd>& fds, bool want_write) override {
    if (rx_ >= 0) fds.push_back(pollfd{rx_, POLLIN, 0});
    if (want_write) fds.push_back(pollfd{tx_, POLLOUT, 0});
  }
  int TimeoutMs() override { return -1; }
  void Service(const pollfd*, size_t) override {}
  size_t Receive(uint8_t* buf, size_t n) override {
    if (rx_ < 0) return 0;
    const ssize_t got = read(rx_, buf, n);
    if (got == 0) {  // the writer is gone: stop polling a descriptor that would always wake
      close(rx_);
      rx_ = -1;
    }
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
  size_t Send(const uint8_t* buf, size_t n) override {
    const ssize_t put = write(tx_, buf, n);
    return put > 0 ? static_cast<size_t>(put) : 0;
  }
  void SetLine(const LineSettings&) override {}
  void SetModemLines(bool new_dtr, bool) override { dtr.store(new_dtr); }
  bool Carrier() override { return true; }
  std::atomic<bool> dtr{false};

 private:
  int rx_, tx_;
};

}  // namespace harbelin
