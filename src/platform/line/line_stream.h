// The byte stream of a line device that is one descriptor (a tty or a TCP socket). What arrives
// is read into a bounded queue, and the descriptor is polled for input only while the queue has
// room: when the program does not take its bytes, they wait in the kernel and nothing spins.
// What is sent is written at once, as far as the descriptor takes it.
//
// A descriptor that hangs up or fails (the far end closed, the USB adapter was pulled) makes the
// stream lost: it is polled no more, receives nothing and takes every byte sent without
// sending it, as a UART with nothing attached does, so that no writer waits for ever.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/byte_queue.h"
#include "platform/unique_fd.h"

namespace harbelin {

class LineStream {
 public:
  // Up to this many received bytes wait in the stream.
  static constexpr size_t kQueueLimit = 64 * 1024;

  LineStream() = default;
  // Takes a non-blocking descriptor.
  explicit LineStream(UniqueFd fd);

  int fd() const { return fd_.get(); }
  // True while the descriptor is there and has not hung up.
  bool open() const { return fd_ && !lost_; }

  // The descriptor and events to poll; fd -1 when there is nothing to wait for.
  pollfd PollFd(bool want_write) const;
  // Reads what arrived after a poll reported revents for PollFd's descriptor.
  void Service(short revents);
  size_t Receive(uint8_t* buf, size_t n);
  size_t Send(const uint8_t* buf, size_t n);

 private:
  // Reads into buf; returns the count, 0 when nothing is there now (marking the stream lost at
  // the end of the stream or on an error).
  size_t Read(uint8_t* buf, size_t n);
  // A tty holds kTtyInput bytes of input; a kernel worker refills it after each read, and a read
  // that comes first sleeps until it has. While the line is backed up (the last read took a
  // whole buffer) the count is looked at instead, for up to kRefillLook, until it is whole
  // again: a sleep and its wake-up cost more than the refill. The refill mostly comes within a
  // few microseconds; a longer look only burns the time a sleep would have saved.
  static constexpr int kTtyInput = 4095;
  static constexpr std::chrono::microseconds kRefillLook{10};
  void AwaitRefill() const;

  UniqueFd fd_;
  ByteQueue received_;
  bool lost_ = false;
  bool socket_ = false;     // sockets are written with send(), which cannot raise SIGPIPE
  bool backed_up_ = false;  // a tty whose last read took a whole buffer
};

}  // namespace harbelin
