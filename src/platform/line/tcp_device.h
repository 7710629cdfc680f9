// A raw TCP line, HARBELIN_COMn=tcp:HOST:PORT: like a null-modem cable to a serial server or an
// emulator. Carrier detect is the connection. When the far end closes, the line stays down
// until DTR is raised again (the program's hang-up does that), which connects anew.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/line/line_device.h"
#include "platform/line/line_stream.h"
#include "platform/line/tcp_connect.h"

namespace harbelin {

class TcpDevice : public LineDevice {
 public:
  // Connects to "HOST:PORT" ("[v6 address]:PORT" too), waiting at most timeout_ms. Returns null
  // when that fails; *why then says why ("cannot connect to bbs.example.org:23: Connection
  // refused").
  static std::unique_ptr<TcpDevice> Open(std::string_view address, std::string* why,
                                         int timeout_ms = 10000);

  void AddPollFds(std::vector<pollfd>& fds, bool want_write) override;
  int TimeoutMs() override;
  void Service(const pollfd* fds, size_t count) override;
  size_t Receive(uint8_t* buf, size_t n) override { return stream_.Receive(buf, n); }
  size_t Send(const uint8_t* buf, size_t n) override { return stream_.Send(buf, n); }
  void SetLine(const LineSettings&) override {}
  void SetModemLines(bool dtr, bool rts) override;
  bool Carrier() override { return stream_.open(); }
  bool KnowsNoCall() override { return !stream_.open(); }

 private:
  TcpDevice(std::string host, std::string port, UniqueFd socket);
  void FinishReconnect();

  std::string host_, port_;
  LineStream stream_;
  std::unique_ptr<TcpConnector> reconnect_;
  bool dtr_ = true;
};

}  // namespace harbelin
