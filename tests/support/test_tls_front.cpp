/*
 * Relays one caller at a time between TLS and a plain TCP board, with a single poll loop on a
 * thread of its own. The constructor makes the directory, the certificate and its context, the
 * listener and the wake-up eventfd, and starts the thread last because Serve uses them all. A
 * caller's bytes go straight from SSL_read to the board's socket, while the board's bytes wait in
 * to_caller_ until SSL_write takes them. Other threads reach the loop through fields under mutex_
 * and then post the eventfd, so that poll returns; the state of the call belongs to the thread and
 * needs no lock.
 */
#include "support/test_tls_front.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "platform/fd_io.h"
#include "support/loopback.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

// The board is left out of poll while this much waits for the caller, so a slow reader holds the
// board back instead of growing the queue without end. FromBoard adds up to 16 KiB at once, so the
// queue can reach 65535 + 16384 = 81919 bytes.
constexpr size_t kBoardReadLimit = 64 * 1024;

// Runs openssl with the arguments; throws when it fails.
std::string OpenSsl(std::vector<std::string> args) {
  args.insert(args.begin(), "openssl");
  int status = -1;
  std::string out = RunCaptured(args, &status);
  if (status != 0) throw std::runtime_error("openssl " + args[1] + " failed");
  return out;
}

// A new P-256 key in key and a request for the subject in request.
void NewKeyAndRequest(const fs::path& key, const fs::path& request, const std::string& subject) {
  OpenSsl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
           "-keyout", key.string(), "-out", request.string(), "-subj", subject});
}

}  // namespace

std::string TestTlsFront::Unavailable() {
  int status = -1;
  // The status stays -1 when the program cannot be started, which counts as not installed.
  RunCaptured({"openssl", "version"}, &status);
  return status == 0 ? "" : "the openssl program is not installed";
}

TestTlsFront::TestTlsFront(uint16_t board_port, Signer signer)
    : signer_(signer), board_port_(board_port) {
  std::string name = (fs::temp_directory_path() / "harbelin-tls-XXXXXX").string();
  // mkdtemp replaces the X's in place, so name is the real path only after this call.
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + name);
  dir_ = name;
  if (signer_ == Signer::kAuthority) {
    // The authority comes before the first certificate, which MakeCertificate signs with its key.
    OpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", (dir_ / "authority.key").string(), "-out", AuthorityFile().string(),
             "-days", "2", "-subj", "/CN=Harbelin Test Authority"});
  }
  MakeCertificate("localhost");
  listener_ = ListenOnLoopback(&port_, true);
  wake_.Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!listener_ || !wake_) throw std::runtime_error("no loopback listener");
  thread_ = std::thread([this] { Serve(); });
}

TestTlsFront::~TestTlsFront() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  // Posted after stop_ is set and the lock released, so the woken thread finds the flag.
  PostEvent(wake_.get());
  thread_.join();
  // The thread has ended, so its own fields may be touched from here.
  EndCall(false);
  SSL_CTX_free(ctx_);
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string TestTlsFront::Target(const std::string& host) const {
  return "telnets:" + host + ":" + std::to_string(port_);
}

std::string TestTlsFront::Fingerprint() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fingerprint_;
}

// Does the slow work without the lock and swaps in the context and its fingerprint together at the
// end. When a step throws, callers go on getting the former certificate.
void TestTlsFront::MakeCertificate(const std::string& name) {
  const fs::path key = dir_ / "key.pem", certificate = dir_ / "certificate.pem";
  const std::string days = "2", names = "subjectAltName=DNS:" + name;
  if (signer_ == Signer::kSelf) {
    OpenSsl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", key.string(), "-out", certificate.string(), "-days", days, "-subj",
             "/CN=" + name, "-addext", names});
  } else {
    const fs::path request = dir_ / "request.pem", extensions = dir_ / "extensions.cnf";
    NewKeyAndRequest(key, request, "/CN=" + name);
    // The x509 command takes the alternative name from this file, as the request carries only the
    // subject.
    WriteWholeFile(extensions, names + "\n");
    OpenSsl({"x509", "-req", "-in", request.string(), "-CA", AuthorityFile().string(), "-CAkey",
             (dir_ / "authority.key").string(), "-CAcreateserial", "-days", days, "-out",
             certificate.string(), "-extfile", extensions.string()});
  }
  const std::string printed =
      OpenSsl({"x509", "-in", certificate.string(), "-noout", "-fingerprint", "-sha256"});
  const size_t equals = printed.find('=');
  if (equals == std::string::npos) throw std::runtime_error("no fingerprint: " + printed);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_use_certificate_file(ctx, certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, key.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("the certificate cannot be used");
  }
  // Bytes may be appended to to_caller_ between a write that must wait and its retry, which can
  // move the buffer; OpenSSL refuses such a retry without the second mode. The first lets
  // SSL_write return after part of the data.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  std::lock_guard<std::mutex> lock(mutex_);
  // This drops only the front's own reference: a call in progress holds another through its SSL
  // object and keeps the old certificate.
  SSL_CTX_free(ctx_);
  ctx_ = ctx;
  // For "x=AB\n" the equals sign is at 1 and the last character before the newline at 3, so 3 - 1
  // = 2 characters remain: "AB".
  fingerprint_ = printed.substr(equals + 1, printed.find_last_not_of("\r\n") - equals);
}

void TestTlsFront::NewCertificate(const std::string& name) {
  MakeCertificate(name);
}

int TestTlsFront::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

int TestTlsFront::Goodbyes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return goodbyes_;
}

size_t TestTlsFront::BytesFromCallers() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return from_callers_;
}

std::string TestTlsFront::ServerName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return server_name_;
}

void TestTlsFront::Reset() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reset_ = true;
  }
  PostEvent(wake_.get());
}

void TestTlsFront::Serve() {
  // OpenSSL writes to a caller that may have gone with write(2): the signal that raises stays
  // with this thread, whereas the caller's side must show its own.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  for (;;) {
    // The first two places are fixed, which the checks below rely on; the caller and the board are
    // there only at times and are told apart by descriptor.
    std::vector<pollfd> fds = {{wake_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}};
    if (caller_) {
      short events = wants_;
      // POLLOUT is asked for only while bytes wait, because a socket is writable nearly always and
      // poll would return without rest.
      if (handshaken_) events |= POLLIN | (to_caller_.empty() ? 0 : POLLOUT);
      fds.push_back({caller_.get(), events, 0});
    }
    if (board_ && to_caller_.size() < kBoardReadLimit) fds.push_back({board_.get(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) {
      uint64_t value;
      // Reading sets the eventfd back to zero; otherwise each later poll would return at once.
      [[maybe_unused]] ssize_t n = read(wake_.get(), &value, sizeof value);
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      // The flag is cleared even when nobody is connected, so an idle reset does not hit the next
      // caller.
      if (std::exchange(reset_, false) && caller_) {
        // Lingering for zero seconds makes close send a reset instead of an orderly end.
        const linger abort{1, 0};
        setsockopt(caller_.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        EndCall(false);
      }
      continue;
    }
    if (fds[1].revents) Accept();
    for (size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == caller_.get()) {
        // Data may arrive along with the end of the handshake and already sit inside OpenSSL,
        // where poll cannot see it, so reading follows at once.
        if (handshaken_ || Handshake()) {
          FromCaller();
          ToCaller();
        }
      } else if (fds[i].fd == board_.get()) {
        FromBoard();
      }
    }
    // The board has hung up: once its last bytes are out, so does the front.
    if (caller_ && handshaken_ && !board_ && to_caller_.empty()) EndCall(true);
  }
}

void TestTlsFront::Accept() {
  UniqueFd caller(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!caller) return;
  // A new caller takes the place of the one before, who is told goodbye.
  EndCall(true);
  caller_ = std::move(caller);
  {
    // The lock keeps MakeCertificate from replacing ctx_ while it is used.
    std::lock_guard<std::mutex> lock(mutex_);
    ssl_ = SSL_new(ctx_);
  }
  SSL_set_fd(ssl_, caller_.get());
  SSL_set_accept_state(ssl_);
  // In TLS the client speaks first.
  wants_ = POLLIN;
}

// Goes one step further each time the socket is ready; true means that the handshake is done and
// the board is connected.
bool TestTlsFront::Handshake() {
  // SSL_get_error also looks at the thread's error queue, so an old entry would be taken for a
  // failure of this call.
  ERR_clear_error();
  const int rc = SSL_accept(ssl_);
  if (rc != 1) {
    const int error = SSL_get_error(ssl_, rc);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      wants_ = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
    } else {
      EndCall(false);
    }
    return false;
  }
  handshaken_ = true;
  wants_ = 0;
  const char* name = SSL_get_servername(ssl_, TLSEXT_NAMETYPE_host_name);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++calls_;
    server_name_ = name ? name : "";
  }
  // The board is dialled only now, so a failed handshake never reaches it. The call has been
  // counted even if the board refuses.
  board_.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(board_port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(board_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    EndCall(true);
    return false;
  }
  return true;
}

void TestTlsFront::FromCaller() {
  char buf[16 * 1024];
  // Reads until OpenSSL has no more, as bytes it has already decrypted would not wake poll.
  // EndCall empties caller_ and thereby ends the loop.
  while (caller_) {
    ERR_clear_error();
    const int got = SSL_read(ssl_, buf, sizeof buf);
    if (got > 0) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        from_callers_ += static_cast<size_t>(got);
      }
      if (board_ && WriteAll(board_.get(), std::string_view(buf, static_cast<size_t>(got))) != 0) {
        board_.Reset();
      }
      continue;
    }
    const int error = SSL_get_error(ssl_, got);
    if (error == SSL_ERROR_WANT_READ) return;
    if (error == SSL_ERROR_WANT_WRITE) {
      wants_ = POLLOUT;
      return;
    }
    if (error == SSL_ERROR_ZERO_RETURN) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++goodbyes_;
    }
    EndCall(error == SSL_ERROR_ZERO_RETURN);
  }
}

void TestTlsFront::FromBoard() {
  char buf[16 * 1024];
  // The board's socket is a blocking one, so this read alone is told not to wait.
  const ssize_t got = recv(board_.get(), buf, sizeof buf, MSG_DONTWAIT);
  if (got > 0) {
    to_caller_.append(buf, static_cast<size_t>(got));
    ToCaller();
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    // What is queued in to_caller_ stays, and Serve ends the call once it is sent.
    board_.Reset();
  }
}

void TestTlsFront::ToCaller() {
  while (caller_ && !to_caller_.empty()) {
    ERR_clear_error();
    const int sent = SSL_write(ssl_, to_caller_.data(), static_cast<int>(to_caller_.size()));
    if (sent > 0) {
      to_caller_.erase(0, static_cast<size_t>(sent));
      continue;
    }
    const int error = SSL_get_error(ssl_, sent);
    if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
      wants_ = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
      return;
    }
    EndCall(false);
  }
  wants_ = 0;
}

void TestTlsFront::EndCall(bool goodbye) {
  if (ssl_) {
    // Sends close_notify without waiting for the caller's; it must come before the socket is
    // closed.
    if (goodbye && handshaken_) SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  caller_.Reset();
  board_.Reset();
  handshaken_ = false;
  wants_ = 0;
  to_caller_.clear();
}

}  // namespace harbelin
