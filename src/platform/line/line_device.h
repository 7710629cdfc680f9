// What stands behind a COM port: a real serial device, a raw TCP line, or the built-in modem.
// The virtual UART's service thread is the only caller; every operation is non-blocking.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace harbelin {

struct LineSettings {
  uint32_t bps = 2400;
  int data_bits = 8;  // 5 to 8
  char parity = 'N';  // 'N', 'E', 'O', 'M' (mark) or 'S' (space)
  int stop_bits = 1;  // 1 or 2
};

class LineDevice {
 public:
  virtual ~LineDevice() = default;

  // Appends the descriptors the service thread must poll for this device. want_write is true
  // while the UART holds bytes that Send could not take yet.
  virtual void AddPollFds(std::vector<pollfd>& fds, bool want_write) = 0;
  // Milliseconds until the device needs Service() again without any descriptor event (guard
  // times, dial timeouts); -1 when it has no timer running.
  virtual int TimeoutMs() = 0;
  // Runs after every poll, with the revents of the descriptors this device added (in order,
  // starting at fds[first]); does the device's own protocol work.
  virtual void Service(const pollfd* fds, size_t count) = 0;

  // Takes up to n received bytes for the UART; returns how many (0: none now).
  virtual size_t Receive(uint8_t* buf, size_t n) = 0;
  // Drops what the device has received and not yet given to the UART, when the driver empties
  // its receive ring: those bytes came before that. A line that keeps flooding is read no further
  // than kDiscardLimit bytes, so that the service thread goes on.
  static constexpr size_t kDiscardLimit = 1024 * 1024;
  virtual void DiscardReceived() {
    uint8_t buf[4096];
    for (size_t dropped = 0; dropped < kDiscardLimit;) {
      const size_t n = Receive(buf, sizeof buf);
      if (n == 0) break;
      dropped += n;
    }
  }
  // Offers n bytes for the line; returns how many were taken (0: try again when writable).
  virtual size_t Send(const uint8_t* buf, size_t n) = 0;

  virtual void SetLine(const LineSettings& settings) = 0;
  virtual void SetModemLines(bool dtr, bool rts) = 0;
  // Carrier detect as the UART's MSR bit 7 shows it.
  virtual bool Carrier() = 0;
  // Whether the device knows that no call is on its line, whatever carrier detect shows: the
  // built-in modem in command mode, a raw TCP line whose connection is closed. A serial port
  // cannot know it, since a three-wire cable never raises carrier detect with a board on line.
  virtual bool KnowsNoCall() { return false; }
};

// Opens the device that stands behind COM port (1 to 4) as HARBELIN_COMn names it:
// unset or "modem" the built-in modem, "none" nothing, "tcp:HOST:PORT" a raw TCP line,
// "ip232:HOST:PORT" a modem emulator speaking ip232, anything else a serial device path, with
// RTS/CTS flow control unless ",noflow" follows it. Returns null when there is no hardware; *why
// then says why in words a user understands ("" for "none").
std::unique_ptr<LineDevice> OpenLineDevice(int port, std::string* why);

}  // namespace harbelin
