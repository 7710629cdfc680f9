// A real serial port (HARBELIN_COMn=/dev/ttyUSB0 and the like) through termios. The port is
// taken for this program alone (flock and TIOCEXCL), set raw with the line's speed and frame
// and with RTS/CTS flow control (what a modem expects; a three-wire cable goes without), and
// given back as it was found: drained, with its former settings, on every way out.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/line/line_device.h"
#include "platform/line/line_stream.h"

namespace harbelin {

// The termios speed nearest to bps (the higher one when two are equally near: 14400 runs at
// 19200); *actual, when given, receives its rate in bits per second.
speed_t NearestTermiosSpeed(uint32_t bps, uint32_t* actual = nullptr);

// Writes speed (NearestTermiosSpeed) and frame (data bits, parity with CMSPAR for mark and
// space, stop bits) into t; the other flags stay as they are.
void SetTermiosLine(termios& t, const LineSettings& settings);

class SerialDevice : public LineDevice {
 public:
  enum class FlowControl { kRtsCts, kNone };

  // Opens and takes the port at path, set to 2400 bits per second, 8N1, with the flow control
  // given. Returns null when it cannot; *why then says so plainly: no such device, permission
  // denied (and the group to join), in use by another program, not a serial device.
  static std::unique_ptr<SerialDevice> Open(const std::string& path, std::string* why,
                                            FlowControl flow = FlowControl::kRtsCts);
  ~SerialDevice() override;

  void AddPollFds(std::vector<pollfd>& fds, bool want_write) override;
  // While the port reports DCD, twice a second, so that a carrier lost without a byte to wake
  // the service thread is still seen; otherwise no timer.
  int TimeoutMs() override;
  void Service(const pollfd* fds, size_t count) override;
  size_t Receive(uint8_t* buf, size_t n) override { return stream_.Receive(buf, n); }
  size_t Send(const uint8_t* buf, size_t n) override { return stream_.Send(buf, n); }
  // Sets speed and frame. A setting the port refuses leaves the one it had.
  void SetLine(const LineSettings& settings) override;
  void SetModemLines(bool dtr, bool rts) override;
  // The port's DCD; a port that cannot report it (a pty) has carrier while it is connected.
  bool Carrier() override;

 private:
  // Puts back the settings and the sharing the port had when it was opened.
  class Restore {
   public:
    Restore(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
    ~Restore();
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

   private:
    int fd_;
    termios saved_;
  };

  SerialDevice(LineStream stream, const termios& saved);
  void Drain();

  // Destroyed in reverse order: the port is drained (destructor), then restored, then closed.
  LineStream stream_;
  Restore restore_;
  bool reports_carrier_ = false;  // TIOCMGET works (not on a pty)
};

}  // namespace harbelin
