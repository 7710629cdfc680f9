// A real SSH server for the tests: the system's sshd (Debian's openssh-server) on a free loopback
// port with a throw-away host key. It runs in a mount namespace of its own, where its own
// passwd, shadow and PAM files are mounted over the system's (which stay untouched), so that
// its test users exist for it alone. Every user's login shell is a small board script:
//
//   it puts the pty in raw mode and greets: "Welcome to the test board\r\n", then
//   "TERM=<type> size=<rows> <columns>\r\n"; then it reads one-letter commands:
//   e  reads a line up to CR and answers "you typed: <line>\r\n"
//   s  answers "size=<rows> <columns>\r\n"
//   b  sends "<<", the 256 byte values from 0 to 255, ">>\r\n"
//   r  reads 256 bytes and answers "got=<their hex, two digits each>\r\n"
//   p  reads a command line up to CR and runs it with the session as its standard input and
//      output (a transfer program), then answers "exit=<its status>\r\n"
//   q  says "bye\r\n" and ends the session
//
// kKeyHolder may log on with a key alone (AuthenticationMethods publickey, no password): one that
// AuthorizeKey lets in. The other users are offered no key login at all, so that keys the caller
// may have are never tried on them.
//
// sshd logs users in only when it runs as root, and the namespace needs root too: Unavailable()
// says why a test must skip elsewhere.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace harbelin {

class TestSshd {
 public:
  // Users: kOpenUser with an empty password (its "none" login succeeds, as open boards let
  // anyone in) and kMember, whose password is kMemberPassword.
  static constexpr const char* kOpenUser = "bbs";
  static constexpr const char* kMember = "member";
  static constexpr const char* kMemberPassword = "sesame-7";
  static constexpr const char* kKeyHolder = "keyholder";

  struct Options {
    bool keyboard_interactive = true;  // offered besides "password"
    int login_grace_seconds = 0;       // how long a caller may take to log in; 0: sshd's own
  };

  // Why no test server can run on this machine, or empty when it can.
  static std::string Unavailable();

  // Starts the server; throws std::runtime_error, with sshd's log, when it does not listen.
  TestSshd();
  explicit TestSshd(Options options);
  // Stops the server and removes its files.
  ~TestSshd();
  TestSshd(const TestSshd&) = delete;
  TestSshd& operator=(const TestSshd&) = delete;

  uint16_t port() const { return port_; }
  // The dial target of a user here: "ssh:user@127.0.0.1:port".
  std::string Target(const std::string& user) const;
  // The host key's line as OpenSSH's known_hosts holds it: "[127.0.0.1]:port type key".
  std::string KnownHostsLine() const;
  // The host key's fingerprint as ssh-keygen gives it: "SHA256:" and 43 characters.
  std::string Fingerprint() const;
  // Lets kKeyHolder log on with the key whose public half this is (a .pub file's line), besides
  // those let in before.
  void AuthorizeKey(const std::string& public_key) const;
  // Makes an ed25519 key pair, file and file.pub, locked by the passphrase unless it is empty;
  // returns the public half's line.
  static std::string MakeUserKey(const std::filesystem::path& file,
                                 const std::string& passphrase = "");
  // Restarts the server on the same port with a new host key.
  void NewHostKey();
  // What sshd has logged so far.
  std::string Log() const;
  // A directory the board's users may read and write, for the files of its programs.
  std::filesystem::path BoardDir() const { return dir_ / "board"; }

 private:
  void MakeHostKey();
  void Start();
  void Stop();

  Options options_;
  std::filesystem::path dir_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace harbelin
