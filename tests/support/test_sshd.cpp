/*
 * Runs a real OpenSSH server on loopback with three test users: one with an empty password, one
 * with a password and one with a key. The constructor writes the account files, the board script
 * and the host key into a temporary directory, then Start writes the configuration and launches
 * sshd in a mount namespace of its own, where those files cover the system's. Start returns only
 * once the log shows the server listening. Replacing the host key means stopping and starting
 * again, and the destructor stops the server before it removes the directory.
 */
#include "support/test_sshd.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "support/loopback.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

extern char** environ;

namespace harbelin {
namespace {

namespace fs = std::filesystem;

// An absolute path, because sshd refuses to start without one: it executes itself again for
// connections.
constexpr const char* kSshd = "/usr/sbin/sshd";

// The pty is read with head, not bash's read, which changes the terminal's modes as it reads.
const char* const kBoardScript = R"SH(#!/bin/bash
export LC_ALL=C
stty raw -echo 2>/dev/null
read_line() {
  line=
  while ch=$(head -c1) && [ -n "$ch" ] && [ "$ch" != $'\r' ]; do line+=$ch; done
}
printf 'Welcome to the test board\r\nTERM=%s size=%s\r\n' "$TERM" "$(stty size 2>/dev/null)"
while c=$(head -c1) && [ -n "$c" ]; do
  case $c in
    e) read_line; printf 'you typed: %s\r\n' "$line" ;;
    p) read_line; bash -c "$line"; printf 'exit=%d\r\n' $? ;;
    s) printf 'size=%s\r\n' "$(stty size 2>/dev/null)" ;;
    b) printf '<<'; for i in $(seq 0 255); do printf "\\x$(printf %02x "$i")"; done; printf '>>\r\n' ;;
    r) printf 'got=%s\r\n' "$(head -c 256 | od -An -v -tx1 | tr -d ' \n')" ;;
    q) printf 'bye\r\n'; exit 0 ;;
  esac
done
)SH";

// The PAM stack of the test server: the users' passwords from its own shadow file, nothing else.
const char* const kPam =
    "auth required pam_unix.so nullok\n"
    "account required pam_permit.so\n"
    "session required pam_permit.so\n"
    "password required pam_deny.so\n";

// The listener is a temporary that is gone before the return, which frees the port for sshd.
// Nothing reserves it in between, hence the retries in the constructor.
uint16_t FreePort() {
  uint16_t port = 0;
  if (!ListenOnLoopback(&port)) throw std::runtime_error("no free loopback port");
  return port;
}

// Quotes a path for the shell script in Start; the path must hold no single quote itself.
std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

}  // namespace

// The checks run once per process and the answer is kept. An empty result means the server can be
// run; otherwise it is the reason to give for skipping.
std::string TestSshd::Unavailable() {
  static const std::string why = [] {
    if (geteuid() != 0) return std::string("sshd logs its test users in only when run as root");
    if (access(kSshd, X_OK) != 0) return std::string("openssh-server is not installed");
    int status = -1;
    RunCaptured({"unshare", "-m", "true"}, &status);
    if (status != 0) return std::string("no mount namespace for the test users (unshare -m)");
    return std::string();
  }();
  return why;
}

TestSshd::TestSshd() : TestSshd(Options{}) {}

TestSshd::TestSshd(Options options) : options_(options) {
  std::string name = (fs::temp_directory_path() / "harbelin-sshd-XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + name);
  dir_ = name;
  // The users' shells run as the users: the script must be theirs to read.
  chmod(dir_.c_str(), 0755);
  WriteWholeFile(dir_ / "board.sh", kBoardScript);
  chmod((dir_ / "board.sh").c_str(), 0755);
  // The users have uids of their own, not the owner's, so they can create files here only if
  // everyone may write.
  fs::create_directory(BoardDir());
  chmod(BoardDir().c_str(), 0777);
  WriteWholeFile(dir_ / "pam", kPam);
  const std::string shell = (dir_ / "board.sh").string(), home = dir_.string();
  // The bind mount hides the whole of /etc/passwd, so the system's accounts are copied in ahead of
  // the test users; root and sshd's own account must still be found.
  WriteWholeFile(dir_ / "passwd", ReadWholeFile("/etc/passwd") + kOpenUser +
                                      ":x:60101:65534::" + home + ":" + shell + "\n" + kMember +
                                      ":x:60102:65534::" + home + ":" + shell + "\n" + kKeyHolder +
                                      ":x:60103:65534::" + home + ":" + shell + "\n");
  // The hash that crypt_r returns lies inside data, which must therefore live until the shadow
  // file is written.
  crypt_data data{};
  const char* hash = crypt_r(kMemberPassword, "$6$harbelintest$", &data);
  // The second field decides the login: empty for the open user, a hash for the member, and for
  // the key holder a star, which no password matches.
  WriteWholeFile(dir_ / "shadow", std::string(kOpenUser) + "::19000:0:99999:7:::\n" + kMember +
                                      ":" + hash + ":19000:0:99999:7:::\n" + kKeyHolder +
                                      ":*:19000:0:99999:7:::\n");
  chmod((dir_ / "shadow").c_str(), 0600);
  // sshd's privilege separation needs its directory, which a system that never started the
  // service lacks.
  mkdir("/run/sshd", 0755);
  MakeHostKey();
  // Up to five attempts, each on a new port. The last failure removes the directory here, because
  // no destructor runs for an object whose constructor throws.
  for (int tries = 0;; ++tries) {
    port_ = FreePort();
    try {
      Start();
      return;
    } catch (const std::runtime_error&) {
      // Another program may have taken the port meanwhile.
      if (tries == 4) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
        throw;
      }
    }
  }
}

TestSshd::~TestSshd() {
  Stop();
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string TestSshd::Target(const std::string& user) const {
  return "ssh:" + user + "@127.0.0.1:" + std::to_string(port_);
}

// Takes the first two words of the public key file and leaves its comment out. The brackets are
// how known_hosts writes a host with a port other than 22.
std::string TestSshd::KnownHostsLine() const {
  std::istringstream key(ReadWholeFile(dir_ / "host_key.pub"));
  std::string type, blob;
  key >> type >> blob;
  return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + blob;
}

// ssh-keygen lists the key's length first and the fingerprint second, so the first word is read
// only to be passed over.
std::string TestSshd::Fingerprint() const {
  std::istringstream listed(
      RunCaptured({"ssh-keygen", "-l", "-E", "sha256", "-f", (dir_ / "host_key.pub").string()}));
  std::string bits, fingerprint;
  listed >> bits >> fingerprint;
  return fingerprint;
}

// sshd reads this file at each login, so a key added while the server runs counts from the next
// one. It reads it as the user logging in, hence the mode 0644.
void TestSshd::AuthorizeKey(const std::string& public_key) const {
  WriteWholeFile(dir_ / "authorized_keys",
                 ReadWholeFile(dir_ / "authorized_keys") + public_key + "\n");
  chmod((dir_ / "authorized_keys").c_str(), 0644);
}

std::string TestSshd::MakeUserKey(const fs::path& file, const std::string& passphrase) {
  // ssh-keygen asks before it overwrites a key, so old files have to go first.
  fs::remove(file);
  fs::remove(file.string() + ".pub");
  int status = -1;
  RunCaptured(
      {"ssh-keygen", "-q", "-t", "ed25519", "-N", passphrase, "-C", "", "-f", file.string()},
      &status);
  if (status != 0) throw std::runtime_error("ssh-keygen made no key " + file.string());
  std::string line = ReadWholeFile(file.string() + ".pub");
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

// The port stays the same, so a client that remembered the old key meets a changed one at the same
// address. The server loads its key at the start, which is why it is stopped first.
void TestSshd::NewHostKey() {
  Stop();
  MakeHostKey();
  Start();
}

std::string TestSshd::Log() const {
  return ReadWholeFile(dir_ / "sshd.log");
}

void TestSshd::MakeHostKey() {
  fs::remove(dir_ / "host_key");
  fs::remove(dir_ / "host_key.pub");
  int status = -1;
  RunCaptured({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", (dir_ / "host_key").string()},
              &status);
  if (status != 0) throw std::runtime_error("ssh-keygen made no host key");
}

void TestSshd::Start() {
  std::ostringstream config;
  config << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey "
         << (dir_ / "host_key").string()
         << "\nPidFile none\nUsePAM yes\nPasswordAuthentication yes\n"
         << "KbdInteractiveAuthentication " << (options_.keyboard_interactive ? "yes" : "no")
         << "\nPubkeyAuthentication no\nAuthorizedKeysFile none\nStrictModes no\n"
            "PrintMotd no\nPrintLastLog no\nUseDNS no\nLogLevel VERBOSE\n";
  // This has to precede the Match lines: a Match block runs to the next Match or the end of the
  // file, and LoginGraceTime is not allowed inside one.
  if (options_.login_grace_seconds > 0) {
    config << "LoginGraceTime " << options_.login_grace_seconds << "\n";
  }
  // Only the open user's empty password is a login; asking PAM for anyone else's empty password
  // would spoil the keyboard-interactive login that follows.
  config << "PermitEmptyPasswords no\nMatch User " << kOpenUser << "\n  PermitEmptyPasswords yes\n";
  // Public keys are off for everyone else, and this user can log in with nothing but a key.
  config << "Match User " << kKeyHolder << "\n  PubkeyAuthentication yes\n  AuthorizedKeysFile "
         << (dir_ / "authorized_keys").string()
         << "\n  AuthenticationMethods publickey\n  PasswordAuthentication no\n"
            "  KbdInteractiveAuthentication no\n";
  WriteWholeFile(dir_ / "sshd_config", config.str());
  // The server's own users, and no log of the system's gets its logins.
  const std::string script =
      "mount --bind " + Quoted(dir_ / "passwd") + " /etc/passwd && mount --bind " +
      Quoted(dir_ / "shadow") + " /etc/shadow && mount --bind " + Quoted(dir_ / "pam") +
      " /etc/pam.d/sshd && for f in /var/log/wtmp /var/log/btmp /var/log/lastlog /run/utmp; do "
      "if [ -e $f ]; then mount --bind /dev/null $f; fi; done && exec " +
      kSshd + " -D -e -f " + Quoted(dir_ / "sshd_config");
  const std::string log = (dir_ / "sshd.log").string();
  // The log is appended to across restarts. Searching from its old end keeps the listening line of
  // an earlier server on the same port from passing for the new one's.
  const size_t logged = ReadWholeFile(log).size();
  // unshare, the shell and sshd replace one another by exec, so the spawned pid ends up as sshd's
  // and Stop's signal reaches the server itself.
  std::vector<std::string> argv = {"unshare", "-m", "/bin/sh", "-c", script};
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  // The actions run in the order added: standard output must already be the log when standard
  // error is made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ < 0) throw std::runtime_error("cannot start sshd");
  const std::string listening = "Server listening on 127.0.0.1 port " + std::to_string(port_);
  bool exited = false;
  const bool up = WaitUntil([&] {
    int status;
    // This call also reaps a server that exited early, so pid_ is cleared below and Stop neither
    // signals nor waits for a process that is gone.
    exited = waitpid(pid_, &status, WNOHANG) == pid_;
    return exited || ReadWholeFile(log).find(listening, logged) != std::string::npos;
  });
  if (exited) pid_ = -1;
  // An early exit ends the wait with true as well, so both are tested. After a time-out the
  // process still runs, and Stop ends it before the throw.
  if (!up || exited) {
    Stop();
    throw std::runtime_error("sshd does not listen:\n" + ReadWholeFile(log).substr(logged));
  }
}

// Does nothing when no server runs, so it can follow a failed Start. Waiting for the exit leaves
// no zombie and lets NewHostKey start on the same port.
void TestSshd::Stop() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace harbelin
