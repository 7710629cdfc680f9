#include "platform/line/tls_call.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/line/known_hosts_file.h"
#include "platform/line/tls_hosts.h"

namespace harbelin {
namespace {

bool IsAddress(const std::string& host) {
  in6_addr ignored{};
  return inet_pton(AF_INET, host.c_str(), &ignored) == 1 ||
         inet_pton(AF_INET6, host.c_str(), &ignored) == 1;
}

int SocketOf(BIO* bio) {
  return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
}

bool MustWait() {
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

int SocketWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t sent =
      send(SocketOf(bio), data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent < 0 && MustWait()) BIO_set_retry_write(bio);
  return static_cast<int>(sent);
}

int SocketRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t got = recv(SocketOf(bio), data, static_cast<size_t>(size), MSG_DONTWAIT);
  if (got < 0 && MustWait()) BIO_set_retry_read(bio);
  return static_cast<int>(got);
}

long SocketControl(BIO*, int command, long, void*) {
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int SocketCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// OpenSSL's own socket BIO writes with write(2), which raises SIGPIPE on a connection that the
// board has reset; this one sends as the rest of the line does, never raising it.
BIO* NewSocketBio(int fd) {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "line socket");
    if (m) {
      BIO_meth_set_write(m, SocketWrite);
      BIO_meth_set_read(m, SocketRead);
      BIO_meth_set_ctrl(m, SocketControl);
      BIO_meth_set_create(m, SocketCreate);
    }
    return m;
  }();
  BIO* bio = method ? BIO_new(method) : nullptr;
  if (bio) BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  return bio;
}

// The context of one call: the system's authorities, TLS 1.2 or later. The certificate's check
// is judged once the handshake is done, so that one the authorities do not vouch for can still
// be put to the user.
SSL_CTX* NewContext() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_default_verify_paths(ctx);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  // A Write that must wait is called again with the same bytes, perhaps moved, perhaps more.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  return ctx;
}

// Why the last OpenSSL call failed, in words, from this thread's error queue.
std::string LibraryError(const char* otherwise) {
  const unsigned long error = ERR_get_error();
  const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
  if (!reason && errno != 0 && errno != EAGAIN) reason = strerror(errno);
  return std::string("TLS: ") + (reason ? reason : otherwise) + ".";
}

std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TlsCall::TlsCall(UniqueFd socket, std::string host, std::string port, std::string tls_hosts)
    : socket_(std::move(socket)), name_(TlsHostName(host, port)), tls_hosts_(std::move(tls_hosts)) {
  ERR_clear_error();
  SSL_CTX* ctx = NewContext();
  ssl_ = ctx ? SSL_new(ctx) : nullptr;
  SSL_CTX_free(ctx);  // the call holds it now
  BIO* bio = ssl_ ? NewSocketBio(socket_.get()) : nullptr;
  if (!bio) {
    Fail(LibraryError("out of memory"));
    return;
  }
  SSL_set_bio(ssl_, bio, bio);
  bool set = true;
  if (IsAddress(host)) {
    set = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str()) == 1;
  } else {
    set = SSL_set_tlsext_host_name(ssl_, host.c_str()) == 1 && SSL_set1_host(ssl_, host.c_str());
  }
  if (!set) Fail(LibraryError("the host name cannot be checked"));
}

TlsCall::~TlsCall() {
  question_.reset();
  if (!ssl_) return;
  if (handshaken_ && !broken_) {
    ERR_clear_error();
    SSL_shutdown(ssl_);
  }
  SSL_free(ssl_);
}

void TlsCall::AddPollFds(std::vector<pollfd>& fds, bool read, bool write) const {
  if (stage_ != Stage::kSettingUp && stage_ != Stage::kOpen) return;
  short events = POLLRDHUP;
  if (question_) {
    fds.push_back({question_->fd(), POLLIN, 0});
  } else if (stage_ == Stage::kSettingUp) {
    events |= handshake_wants_;
  } else {
    if (read) events |= read_wants_;
    if (write) events |= write_wants_;
  }
  fds.push_back({socket_.get(), events, 0});
}

void TlsCall::Service(const pollfd* fds, size_t count) {
  if (stage_ != Stage::kSettingUp && stage_ != Stage::kOpen) return;
  short revents = 0;
  for (size_t i = 0; i < count; ++i) {
    if (fds[i].fd == socket_.get()) revents |= fds[i].revents;
  }
  const bool hung_up = (revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  if (stage_ == Stage::kOpen) {
    // While the call is read, its end comes to Read after the board's last bytes; while it is
    // not, only the socket's end tells.
    if (hung_up && !(revents & POLLIN)) {
      broken_ = true;
      stage_ = Stage::kEnded;
    }
    return;
  }
  if (question_ && !question_->answered()) {
    if (hung_up) Fail("TLS: the board hung up.");
    return;
  }
  Advance();
}

void TlsCall::Advance() {
  if (question_) {
    std::optional<std::string> answer = question_->TakeAnswer();
    question_.reset();
    if (!answer) {
      Fail("TLS: the certificate of " + name_ + " was not accepted.");
      return;
    }
    KeepCertificate();
    Open();
    return;
  }
  if (!handshaken_) {
    ERR_clear_error();
    errno = 0;
    const int rc = SSL_connect(ssl_);
    if (rc != 1) {
      handshake_wants_ = Wants(rc);
      if (handshake_wants_ == 0) Fail(LibraryError("the board ended the handshake"));
      return;
    }
    handshaken_ = true;
  }
  CheckCertificate();
}

// Verified by an authority, the certificate is good; otherwise the TLS hosts file knows it, it
// is new (the user is asked), or it has changed.
void TlsCall::CheckCertificate() {
  X509* certificate = SSL_get1_peer_certificate(ssl_);
  if (!certificate) {
    Fail("TLS: the board sent no certificate.");
    return;
  }
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  const bool hashed = X509_digest(certificate, EVP_sha256(), digest, &size) == 1;
  X509_free(certificate);
  if (!hashed) {
    Fail(LibraryError("the certificate cannot be read"));
    return;
  }
  fingerprint_ = Fingerprint(digest, size);
  const long verified = SSL_get_verify_result(ssl_);
  if (verified == X509_V_OK) {
    Open();
    return;
  }
  switch (LookUpCertificate(ReadText(tls_hosts_), name_, fingerprint_)) {
    case CertificateTrust::kKnown:
      Open();
      return;
    case CertificateTrust::kChanged:
      PostCallNotice({"The certificate of " + name_ + " has changed!",
                      "It is not the one kept for it in " + KnownHostsName(tls_hosts_) + ":",
                      "someone may pose as the board. The call was refused.",
                      "If the board did change its certificate, delete its line there."});
      Fail("TLS: the certificate of " + name_ + " has changed; the call was refused.");
      return;
    case CertificateTrust::kNew:
      break;
  }
  const size_t half = fingerprint_.size() / 2;
  question_ = std::make_unique<AskedQuestion>(
      CallQuestion{.kind = CallQuestion::Kind::kYesNo,
                   .lines = {"This is the first call to " + name_ + ".",
                             std::string("Its certificate does not verify: ") +
                                 X509_verify_cert_error_string(verified) + ".",
                             "Its SHA-256 fingerprint is", fingerprint_.substr(0, half),
                             fingerprint_.substr(half + 1)},
                   .prompt = "Trust this certificate and go on (Y/N)? "});
}

void TlsCall::KeepCertificate() {
  std::string why;
  if (!AppendKnownHost(tls_hosts_, TlsHostsLine(name_, fingerprint_), &why)) {
    PostCallNotice({"The certificate of " + name_ + " could not be kept in " +
                        KnownHostsName(tls_hosts_) + ":",
                    why, "It is trusted for this call only."});
  }
}

void TlsCall::Open() {
  stage_ = Stage::kOpen;
}

short TlsCall::Wants(int rc) {
  switch (SSL_get_error(ssl_, rc)) {
    case SSL_ERROR_WANT_READ:
      return POLLIN;
    case SSL_ERROR_WANT_WRITE:
      return POLLOUT;
    case SSL_ERROR_ZERO_RETURN:
      return 0;  // the board's close_notify: a goodbye may answer it
    default:
      broken_ = true;
      return 0;
  }
}

void TlsCall::Fail(std::string why) {
  stage_ = Stage::kFailed;
  failure_ = std::move(why);
  question_.reset();
}

bool TlsCall::Buffered() const {
  return stage_ == Stage::kOpen && SSL_has_pending(ssl_) == 1;
}

ssize_t TlsCall::Read(uint8_t* buf, size_t n) {
  if (read_to_end_) return 0;
  errno = EAGAIN;
  if (stage_ != Stage::kOpen && stage_ != Stage::kEnded) return -1;
  ERR_clear_error();
  const int got = SSL_read(ssl_, buf, static_cast<int>(std::min<size_t>(n, INT_MAX)));
  if (got > 0) {
    read_wants_ = POLLIN;
    return got;
  }
  read_wants_ = Wants(got);
  // Once the connection has ended, what OpenSSL would wait for never comes.
  if (read_wants_ != 0 && stage_ == Stage::kOpen) {
    errno = EAGAIN;
    return -1;
  }
  stage_ = Stage::kEnded;
  read_to_end_ = true;
  return 0;
}

ssize_t TlsCall::Write(const uint8_t* buf, size_t n) {
  if (read_to_end_ || stage_ == Stage::kFailed) {
    errno = EPIPE;
    return -1;
  }
  // An ended call's last bytes are read before it is over.
  errno = EAGAIN;
  if (stage_ != Stage::kOpen || n == 0) return -1;
  ERR_clear_error();
  const int sent = SSL_write(ssl_, buf, static_cast<int>(std::min<size_t>(n, INT_MAX)));
  if (sent > 0) {
    write_wants_ = POLLOUT;
    return sent;
  }
  write_wants_ = Wants(sent);
  if (write_wants_ != 0) {
    errno = EAGAIN;
    return -1;
  }
  stage_ = Stage::kEnded;
  errno = EPIPE;
  return -1;
}

}  // namespace harbelin
