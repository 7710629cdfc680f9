/*
 * Opens a TCP connection with a bounded wait, then runs it from the caller's poll loop. AddPollFds
 * offers the descriptors of the stream and of a running reconnect, and Service hands each result
 * back by descriptor. A rise of DTR on a closed line starts the reconnect, whose socket replaces
 * the stream once it is connected.
 */
#include "platform/line/tcp_device.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "platform/line/dial_target.h"

namespace harbelin {

std::unique_ptr<TcpDevice> TcpDevice::Open(std::string_view address, std::string* why,
                                           int timeout_ms) {
  // A raw target is host and port with the port required, which is what this line needs.
  const std::string name(address);
  const std::optional<DialTarget> target = ParseDialTarget("raw:" + name);
  if (!target) {
    // Appended piece by piece: GCC 12 warns wrongly about a literal + string here.
    *why = std::string("\"").append(name).append("\" is not HOST:PORT");
    return nullptr;
  }
  TcpConnector connector(target->host, target->port);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // This runs once at start-up, before the service thread, so it may wait here.
  while (connector.status() == ConnectStatus::kPending) {
    // The cast cuts to whole milliseconds, so 0.6 ms left counts as 0 and ends the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      *why = "no answer from " + name;
      return nullptr;
    }
    pollfd p = connector.PollFd();
    // A signal only costs another turn with the time left worked out afresh; other poll errors end
    // the loop and are reported below as a failed connect.
    if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    connector.Service(p.revents);
  }
  if (connector.status() != ConnectStatus::kConnected) {
    *why = "cannot connect to " + name + ": " + connector.error();
    return nullptr;
  }
  return std::unique_ptr<TcpDevice>(
      new TcpDevice(target->host, target->port, connector.TakeSocket()));
}

TcpDevice::TcpDevice(std::string host, std::string port, UniqueFd socket)
    : host_(std::move(host)), port_(std::move(port)), stream_(std::move(socket)) {}

void TcpDevice::AddPollFds(std::vector<pollfd>& fds, bool want_write) {
  const pollfd line = stream_.PollFd(want_write);
  if (line.fd >= 0) fds.push_back(line);
  if (reconnect_) {
    const pollfd p = reconnect_->PollFd();
    if (p.fd >= 0) fds.push_back(p);
  }
}

int TcpDevice::TimeoutMs() {
  // An attempt that is already decided may have no descriptor to wake poll, so 0 brings Service,
  // and with it FinishReconnect, round at once.
  return reconnect_ && reconnect_->status() != ConnectStatus::kPending ? 0 : -1;
}

void TcpDevice::Service(const pollfd* fds, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (stream_.open() && fds[i].fd == stream_.fd()) {
      stream_.Service(fds[i].revents);
    } else if (reconnect_ && fds[i].fd == reconnect_->PollFd().fd) {
      reconnect_->Service(fds[i].revents);
    }
  }
  FinishReconnect();
}

void TcpDevice::SetModemLines(bool dtr, bool) {
  // Only the change from low to high counts, and a running attempt is never doubled.
  if (dtr && !dtr_ && !stream_.open() && !reconnect_) {
    reconnect_ = std::make_unique<TcpConnector>(host_, port_);
  }
  dtr_ = dtr;
}

void TcpDevice::FinishReconnect() {
  if (!reconnect_ || reconnect_->status() == ConnectStatus::kPending) return;
  if (reconnect_->status() == ConnectStatus::kConnected) {
    stream_ = LineStream(reconnect_->TakeSocket());
  }
  // Dropped after a failure too: the stream then stays closed, and DTR must fall and rise again
  // for another attempt.
  reconnect_.reset();
}

}  // namespace harbelin
