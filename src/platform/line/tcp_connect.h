// One outgoing TCP connection made without blocking the caller, for the service thread of the
// serial layer. A numeric address is connected at once; a host name is looked up on a
// short-lived thread of its own, which the connector abandons (it ends by itself) if it is
// destroyed first. Every address found is tried in turn.
#pragma once

#include <poll.h>

#include <memory>
#include <string>

#include "platform/unique_fd.h"

namespace harbelin {

enum class ConnectStatus { kPending, kConnected, kRefused, kTimedOut, kNoRoute, kFailed };

class TcpConnector {
 public:
  TcpConnector(const std::string& host, const std::string& port);
  ~TcpConnector();
  TcpConnector(const TcpConnector&) = delete;
  TcpConnector& operator=(const TcpConnector&) = delete;

  // The descriptor to poll and its events while pending; fd is -1 when there is none (the
  // status is then final).
  pollfd PollFd() const;
  // Moves on after the descriptor of PollFd reported revents. Harmless at any other time.
  void Service(short revents);

  ConnectStatus status() const { return status_; }
  // What went wrong, in words ("Connection refused", "Name or service not known").
  const std::string& error() const { return error_; }
  // The connected socket (non-blocking, TCP_NODELAY), once, when status() is kConnected.
  UniqueFd TakeSocket() { return std::move(socket_); }

 private:
  struct Lookup;
  struct Addresses;
  void StartLookup(const std::string& host, const std::string& port);
  void TryNextAddress();
  void Failed(int err);

  std::shared_ptr<Lookup> lookup_;
  std::unique_ptr<Addresses> addresses_;
  size_t next_address_ = 0;
  UniqueFd socket_;
  ConnectStatus status_ = ConnectStatus::kPending;
  ConnectStatus worst_failure_ = ConnectStatus::kFailed;
  std::string error_;
};

}  // namespace harbelin
