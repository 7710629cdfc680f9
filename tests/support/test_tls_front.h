// A TLS server for the tests, in front of a plain board: it takes callers on 127.0.0.1 over TLS
// (1.2 or later) with a certificate made by the openssl program (for "localhost" at first), and
// relays each call's bytes to and from a TCP port behind it (a TestBoard), on a thread of its own.
// When the board hangs up, the front says close_notify and closes; when the caller does, it hangs
// up on the board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/unique_fd.h"

struct ssl_ctx_st;
struct ssl_st;

namespace harbelin {

class TestTlsFront {
 public:
  enum class Signer {
    kSelf,       // a self-signed certificate, as most boards have
    kAuthority,  // signed by the test's own authority, AuthorityFile()
  };

  // Why no front can run here (no openssl program), or empty when it can.
  static std::string Unavailable();

  // Starts listening; throws std::runtime_error when the certificate cannot be made.
  explicit TestTlsFront(uint16_t board_port, Signer signer = Signer::kSelf);
  ~TestTlsFront();
  TestTlsFront(const TestTlsFront&) = delete;
  TestTlsFront& operator=(const TestTlsFront&) = delete;

  uint16_t port() const { return port_; }
  // "telnets:HOST:port".
  std::string Target(const std::string& host = "127.0.0.1") const;
  // The certificate's SHA-256 fingerprint as `openssl x509 -fingerprint -sha256` prints it.
  std::string Fingerprint() const;
  // The authority's certificate, which a caller trusts when SSL_CERT_FILE names it.
  std::filesystem::path AuthorityFile() const { return dir_ / "authority.pem"; }
  // A new key and certificate (of the same signer) for the callers from now on, for the name.
  void NewCertificate(const std::string& name = "localhost");

  // Calls whose handshake was completed, and those the caller ended with close_notify; the
  // bytes of data received from all callers.
  int Calls() const;
  int Goodbyes() const;
  size_t BytesFromCallers() const;
  // The server name (SNI) the last caller asked for; empty for none.
  std::string ServerName() const;
  // Ends the call at once with a TCP reset, without close_notify.
  void Reset();

 private:
  void MakeCertificate(const std::string& name);
  void Serve();
  void Accept();
  bool Handshake();
  void FromCaller();
  void FromBoard();
  void ToCaller();
  void EndCall(bool goodbye);

  Signer signer_;
  uint16_t board_port_;
  std::filesystem::path dir_;
  UniqueFd listener_, wake_;
  uint16_t port_ = 0;

  mutable std::mutex mutex_;
  ssl_ctx_st* ctx_ = nullptr;
  std::string fingerprint_;
  int calls_ = 0, goodbyes_ = 0;
  size_t from_callers_ = 0;
  std::string server_name_;
  bool reset_ = false, stop_ = false;

  // The thread's own.
  UniqueFd caller_, board_;
  ssl_st* ssl_ = nullptr;
  bool handshaken_ = false;
  short wants_ = 0;        // what the caller's TLS waits for
  std::string to_caller_;  // the board's bytes not yet taken by SSL_write
  std::thread thread_;
};

}  // namespace harbelin
