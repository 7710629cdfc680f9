/*
 * Moves bytes between one non-blocking descriptor and a bounded receive queue. PollFd asks for
 * input while the queue has room, Service fills the queue, Receive empties it and then reads on
 * directly, and Send writes without queueing. Service, Read and Send can each mark the stream
 * lost, which nothing here undoes; bytes queued before that can still be received.
 */
#include "platform/line/line_stream.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace harbelin {

LineStream::LineStream(UniqueFd fd) : fd_(std::move(fd)) {
  struct stat st {};
  socket_ = fstat(fd_.get(), &st) == 0 && S_ISSOCK(st.st_mode);
}

pollfd LineStream::PollFd(bool want_write) const {
  if (!open()) return {-1, 0, 0};
  short events = 0;
  if (received_.size() < kQueueLimit) events |= POLLIN;
  if (want_write) events |= POLLOUT;
  if (events == 0) return {-1, 0, 0};
  return {fd_.get(), events, 0};
}

void LineStream::Service(short revents) {
  if (!open()) return;
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    uint8_t buf[16 * 1024];
    while (received_.size() < kQueueLimit) {
      // Asking for no more than the room left keeps the queue from passing kQueueLimit. A read
      // that returns less than asked has emptied the descriptor for now, which saves another call.
      const size_t want = std::min(sizeof buf, kQueueLimit - received_.size());
      const size_t got = Read(buf, want);
      received_.Append(buf, got);
      if (got < want) break;
    }
  }
  // A hang-up that leaves nothing to read would otherwise be reported by every poll.
  if ((revents & (POLLHUP | POLLERR)) && open() && received_.size() < kQueueLimit) lost_ = true;
}

size_t LineStream::Receive(uint8_t* buf, size_t n) {
  size_t got = received_.Take(buf, n);
  // With the queue empty the rest is read straight into the caller's buffer.
  if (got < n && open()) got += Read(buf + got, n - got);
  return got;
}

size_t LineStream::Send(const uint8_t* buf, size_t n) {
  if (!open()) return n;
  const ssize_t sent =
      socket_ ? send(fd_.get(), buf, n, MSG_NOSIGNAL | MSG_DONTWAIT) : write(fd_.get(), buf, n);
  if (sent >= 0) return static_cast<size_t>(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  lost_ = true;
  return n;
}

size_t LineStream::Read(uint8_t* buf, size_t n) {
  if (backed_up_) AwaitRefill();
  const ssize_t got = read(fd_.get(), buf, n);
  // Set only by a read of at least 4095 bytes, so a direct read into a smaller buffer clears it
  // and the next read does not wait in AwaitRefill.
  backed_up_ = !socket_ && got >= kTtyInput;
  if (got > 0) return static_cast<size_t>(got);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  lost_ = true;  // the end of the stream, or the descriptor failed (EIO on a hung-up tty)
  return 0;
}

void LineStream::AwaitRefill() const {
  const auto deadline = std::chrono::steady_clock::now() + kRefillLook;
  int count = 0;
  while (ioctl(fd_.get(), FIONREAD, &count) == 0 && count < kTtyInput &&
         std::chrono::steady_clock::now() < deadline) {
  }
}

}  // namespace harbelin
