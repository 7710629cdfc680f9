/*
 * Opens a TCP listener with sin_port left at zero, so that bind picks a free port, and reads the
 * chosen number back with getsockname.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace harbelin {

UniqueFd ListenOnLoopback(uint16_t* port, bool nonblocking, int backlog) {
  UniqueFd listener(
      socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0));
  if (!listener) return listener;
  const int on = 1;
  setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener.get(), backlog) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Closing the socket may change errno, so the value from the failed call is kept across Reset
    // for the caller.
    const int error = errno;
    listener.Reset();
    errno = error;
    return listener;
  }
  *port = ntohs(address.sin_port);
  return listener;
}

}  // namespace harbelin
