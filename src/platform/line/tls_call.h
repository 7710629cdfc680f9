// One call of the built-in modem over TLS (telnet over TLS), through OpenSSL, over a socket that
// is already connected (tcp_connect.h). Nothing blocks: the handshake and every read and write
// go as far as the socket allows on the serial layer's service thread, and the call says what
// it waits for (readable or writable) to the poll. TLS 1.2 at least; a host name (not an
// address) goes out as the server name (SNI).
//
// The board's certificate is checked against the system's authorities and the host dialled. One
// that does not verify (most boards sign their own) is trusted on first use as SSH host keys
// are: the user is asked (call_questions.h) with its SHA-256 fingerprint, and an accepted one is
// kept in the TLS hosts file (tls_hosts.h). A certificate other than the one kept ends the call
// before anything is sent, with a notice that names the host and the file. The board's
// close_notify, or the connection lost, ends the call.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/line/call_questions.h"
#include "platform/unique_fd.h"

struct ssl_st;

namespace harbelin {

class TlsCall {
 public:
  // Starts the handshake over the connected socket, which it owns from here on. Certificates
  // are checked against, and kept in, the file tls_hosts.
  TlsCall(UniqueFd socket, std::string host, std::string port, std::string tls_hosts);
  // Tells the board goodbye (close_notify, as far as the socket takes it) and closes the socket.
  ~TlsCall();
  TlsCall(const TlsCall&) = delete;
  TlsCall& operator=(const TlsCall&) = delete;

  enum class Stage {
    kSettingUp,  // handshake, certificate
    kOpen,       // Read and Write carry the line
    kEnded,      // the board ended the call, or the connection was lost
    kFailed,     // the call could not be made: failure() says why
  };
  Stage stage() const { return stage_; }
  // Why the call failed, a line for the terminal ("TLS: wrong version number.").
  const std::string& failure() const { return failure_; }
  // True while the call waits for the user's answer (the dial's time-out should wait too).
  bool Asking() const { return question_ != nullptr; }

  // Appends the descriptors to poll. read: the program has room for what the board sends;
  // without it (or while the user is asked) only the board's hanging up is watched. write:
  // bytes wait for Write.
  void AddPollFds(std::vector<pollfd>& fds, bool read, bool write) const;
  // Moves the call on as far as it goes without waiting, after a poll whose results for this
  // call's descriptors are among fds. Harmless at any time.
  void Service(const pollfd* fds, size_t count);

  // As read(2) and send(2) on a socket: bytes of the call (n > 0), 0 once it has ended, -1 with
  // errno EAGAIN when nothing can move now (EPIPE from Write once the call has ended). The
  // board's last bytes are read after its end was seen, and only then does Read give 0.
  ssize_t Read(uint8_t* buf, size_t n);
  ssize_t Write(const uint8_t* buf, size_t n);
  // True when OpenSSL holds bytes of the board's that poll cannot see.
  bool Buffered() const;

 private:
  void Advance();
  void CheckCertificate();
  void KeepCertificate();
  // What an OpenSSL call that returned rc wants: the poll events to wait for, or 0 when the
  // connection is over.
  short Wants(int rc);
  void Fail(std::string why);
  void Open();

  UniqueFd socket_;
  std::string name_;  // as the TLS hosts file names the board: host:port
  std::string tls_hosts_;
  std::string fingerprint_;  // of the board's certificate, once the handshake is done
  ssl_st* ssl_ = nullptr;
  bool handshaken_ = false;
  bool broken_ = false;       // the connection failed: no close_notify may follow
  bool read_to_end_ = false;  // Read has given the call's end
  short handshake_wants_ = POLLOUT;
  short read_wants_ = POLLIN, write_wants_ = POLLOUT;

  Stage stage_ = Stage::kSettingUp;
  std::string failure_;
  std::unique_ptr<AskedQuestion> question_;
};

}  // namespace harbelin
