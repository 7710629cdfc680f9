/*
 * Makes a non-blocking TCP connection as a small state machine driven by poll. The constructor
 * either takes a numeric address straight to connecting or starts a detached thread for the name
 * lookup, which hands its result over under a mutex and wakes the poller through an eventfd. The
 * caller then alternates PollFd and Service: the first Service after the lookup takes the
 * addresses, later ones judge the connect in progress. Addresses are tried strictly one after
 * another, and the status stays pending until one connects or the list runs out.
 */
#include "platform/line/tcp_connect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/fd_io.h"

namespace harbelin {

// A copy of getaddrinfo's results, so that its list can be freed at once while the addresses are
// still to be tried.
struct TcpConnector::Addresses {
  struct One {
    sockaddr_storage address;
    socklen_t length;
    int family;
  };
  std::vector<One> list;

  explicit Addresses(const addrinfo* found) {
    for (const addrinfo* a = found; a; a = a->ai_next) {
      One one{};
      std::memcpy(&one.address, a->ai_addr, a->ai_addrlen);
      one.length = a->ai_addrlen;
      one.family = a->ai_family;
      list.push_back(one);
    }
  }
};

// Shared by the connector and its lookup thread, so that whichever ends last frees it.
struct TcpConnector::Lookup {
  std::mutex mutex;
  bool done = false;
  int error = 0;  // a getaddrinfo code
  std::unique_ptr<Addresses> addresses;
  UniqueFd event{eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
};

namespace {

addrinfo Hints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

// Ranks the ways a connection fails, so that with several addresses the most telling one is
// reported: a refusal says more than a missing route.
int Rank(ConnectStatus s) {
  switch (s) {
    case ConnectStatus::kRefused:
      return 3;
    case ConnectStatus::kTimedOut:
      return 2;
    case ConnectStatus::kNoRoute:
      return 1;
    default:
      return 0;
  }
}

ConnectStatus Classify(int err) {
  switch (err) {
    case ECONNREFUSED:
      return ConnectStatus::kRefused;
    case ETIMEDOUT:
      return ConnectStatus::kTimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return ConnectStatus::kNoRoute;
    default:
      return ConnectStatus::kFailed;
  }
}

}  // namespace

TcpConnector::TcpConnector(const std::string& host, const std::string& port) {
  const addrinfo hints = Hints(AI_NUMERICHOST | AI_NUMERICSERV);
  addrinfo* found = nullptr;
  // With both numeric flags getaddrinfo never asks a name server, so this cannot hold up the
  // caller. A host name, or a port given as a service name, fails here and goes to the thread.
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) == 0) {
    addresses_ = std::make_unique<Addresses>(found);
    freeaddrinfo(found);
    TryNextAddress();
    return;
  }
  StartLookup(host, port);
}

// Defined here because destroying the unique_ptr needs Addresses complete, which the header only
// declares.
TcpConnector::~TcpConnector() = default;

void TcpConnector::StartLookup(const std::string& host, const std::string& port) {
  lookup_ = std::make_shared<Lookup>();
  if (!lookup_->event) {
    lookup_.reset();
    Failed(errno);
    return;
  }
  try {
    // Everything is captured by value: the detached thread may outlive the connector and must not
    // touch it.
    std::thread([lookup = lookup_, host, port] {
      const addrinfo hints = Hints(0);
      addrinfo* found = nullptr;
      const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
      {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->error = error;
        if (error == 0) {
          lookup->addresses = std::make_unique<Addresses>(found);
          freeaddrinfo(found);
        }
        lookup->done = true;
      }
      // Posted after done is set, so a Service woken by the event finds the result ready.
      PostEvent(lookup->event.get());
    }).detach();
  } catch (const std::system_error& e) {
    lookup_.reset();
    Failed(e.code().value());
  }
}

// The descriptor changes from the eventfd to a socket, and again with each further address, so it
// must be asked for anew before every poll.
pollfd TcpConnector::PollFd() const {
  if (status_ != ConnectStatus::kPending) return {-1, 0, 0};
  if (lookup_) return {lookup_->event.get(), POLLIN, 0};
  return {socket_.get(), POLLOUT, 0};
}

void TcpConnector::Service(short revents) {
  if (status_ != ConnectStatus::kPending) return;
  if (lookup_) {
    int error = 0;
    {
      std::lock_guard<std::mutex> lock(lookup_->mutex);
      if (!lookup_->done) return;
      error = lookup_->error;
      addresses_ = std::move(lookup_->addresses);
    }
    // The thread may still be posting its event; its own reference keeps the descriptor open until
    // then.
    lookup_.reset();
    if (error != 0) {
      status_ = ConnectStatus::kFailed;
      error_ = gai_strerror(error);
      return;
    }
    TryNextAddress();
    return;
  }
  if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
  int err = 0;
  socklen_t length = sizeof err;
  // Writability only says that the connect has ended; SO_ERROR tells how, with 0 for success.
  if (getsockopt(socket_.get(), SOL_SOCKET, SO_ERROR, &err, &length) != 0) err = errno;
  if (err == 0) {
    status_ = ConnectStatus::kConnected;
    return;
  }
  Failed(err);
  ++next_address_;
  TryNextAddress();
}

void TcpConnector::TryNextAddress() {
  while (addresses_ && next_address_ < addresses_->list.size()) {
    const Addresses::One& a = addresses_->list[next_address_];
    socket_.Reset(socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!socket_) {
      Failed(errno);
      ++next_address_;
      continue;
    }
    const int on = 1;
    setsockopt(socket_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Urgent data stays in the stream where it was sent: the IAC of a telnet server's Synch
    // then comes before its DM, and no byte of a raw line is taken out of band.
    setsockopt(socket_.get(), SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
    if (connect(socket_.get(), reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
      status_ = ConnectStatus::kConnected;
      return;
    }
    // next_address_ stays on the address under way; Service moves it on if the connect fails.
    if (errno == EINPROGRESS) return;
    Failed(errno);
    ++next_address_;
  }
  socket_.Reset();
  status_ = worst_failure_;
  if (error_.empty()) error_ = "No address found";
}

// Keeps the most telling failure: a refusal (3) followed by a missing route (1) is still reported
// as refused. The first failure is kept whatever its rank, as error_ is then empty. Without
// addresses there is nothing left to try, so the status becomes final at once.
void TcpConnector::Failed(int err) {
  const ConnectStatus s = Classify(err);
  if (error_.empty() || Rank(s) > Rank(worst_failure_)) {
    worst_failure_ = s;
    error_ = std::strerror(err);
  }
  if (!addresses_) status_ = s;
}

}  // namespace harbelin
