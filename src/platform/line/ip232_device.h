// A modem emulator on a TCP line, HARBELIN_COMn=ip232:HOST:PORT: the emulator's carrier detect
// and the program's DTR travel in-band as 0xFF 0x01 (raised) and 0xFF 0x00 (dropped), and a data
// byte 0xFF is sent as 0xFF 0xFF both ways. So dropping DTR hangs the emulator up and its lost
// carrier ends the call, as with a real modem on a serial port. The connection itself is a raw
// TCP line's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_queue.h"
#include "platform/line/line_device.h"
#include "platform/line/tcp_device.h"

namespace harbelin {

class Ip232Device : public LineDevice {
 public:
  // Connects as TcpDevice::Open does; null and *why when that fails.
  static std::unique_ptr<Ip232Device> Open(std::string_view address, std::string* why,
                                           int timeout_ms = 10000);

  void AddPollFds(std::vector<pollfd>& fds, bool want_write) override;
  int TimeoutMs() override { return tcp_->TimeoutMs(); }
  void Service(const pollfd* fds, size_t count) override;
  size_t Receive(uint8_t* buf, size_t n) override;
  size_t Send(const uint8_t* buf, size_t n) override;
  void SetLine(const LineSettings&) override {}
  void SetModemLines(bool dtr, bool rts) override;
  // Low from the connection until the emulator raises it; a lost connection is a lost carrier.
  bool Carrier() override { return tcp_->Carrier() && dcd_; }
  bool KnowsNoCall() override { return tcp_->KnowsNoCall(); }

 private:
  explicit Ip232Device(std::unique_ptr<TcpDevice> tcp);
  // Tells the emulator the DTR state, as at every new connection.
  void SendDtr();
  // Writes what waits for the connection; true when nothing is left waiting.
  bool Flush();
  // Takes what the connection received into decoded_, acting on the line changes in it.
  void Decode();
  // Looks for a new connection: the emulator starts it with carrier low and learns our DTR.
  void NoticeConnection();

  std::unique_ptr<TcpDevice> tcp_;
  ByteQueue decoded_;    // data bytes received, escapes removed
  ByteQueue outgoing_;   // escaped bytes the connection did not take yet
  bool escape_ = false;  // the last byte received was a lone 0xFF
  bool dcd_ = false;
  bool dtr_ = true;
  bool connected_ = true;
};

}  // namespace harbelin
