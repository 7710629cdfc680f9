// One SSH call of the built-in modem, through libssh, over a socket that is already connected
// (tcp_connect.h). Nothing blocks: the handshake, the host key check, the login and the opening
// of an interactive session run step by step on the serial layer's service thread as the socket
// allows, and so does the session's traffic, whose bytes are the line, 8-bit clean.
//
// Host keys are trusted on first use. The first call to a host asks the user (call_questions.h)
// with the key's SHA256 fingerprint; an accepted key is added to the known hosts file in
// OpenSSH's format, the file readable by its owner only. A key other than the one kept ends the
// call before anything is sent, with a notice that names the host and the file.
//
// The host as dialled may name a Host block of the user's ~/.ssh/config (ssh_user_config.h).
// The login tries what boards use, in this order: "none"; the keys of a running ssh-agent and the
// user's own key files (~/.ssh/id_ed25519, id_ecdsa, id_rsa and the config's IdentityFile);
// those locked by a passphrase, each asked for in turn (three tries, used once and forgotten);
// the password handed down (the directory entry's); keyboard-interactive, each prompt put to the
// user; a password the user types (three tries of each). The session gets a pty of type "ansi"
// ("vt100" when that is refused, none when both are) of 80 columns by the output window's rows,
// told when they change.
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

struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_channel_callbacks_struct;
struct ssh_callbacks_struct;
struct ssh_key_struct;

namespace harbelin {

// The known hosts file in directory dir: harbelin.known_hosts, its name matched without regard
// to letter case.
std::string KnownHostsFile(const std::string& dir);

class SshCall {
 public:
  struct Login {
    std::string user, host, port;
    std::string password;  // the directory entry's; empty for none
    std::string alias;     // the host as dialled, which the user's ssh config may name
  };

  // Starts the call over the connected socket, which it owns from here on. Keys are checked
  // against, and kept in, the file known_hosts.
  SshCall(UniqueFd socket, Login login, std::string known_hosts, int rows);
  // Says goodbye to the board and closes the socket.
  ~SshCall();
  SshCall(const SshCall&) = delete;
  SshCall& operator=(const SshCall&) = delete;

  enum class Stage {
    kSettingUp,  // handshake, host key, login, session
    kOpen,       // the session is up: Read and Write carry the line
    kEnded,      // the board ended the session; Read gives what it sent before
    kFailed,     // the call could not be made: failure() says why
  };
  Stage stage() const { return stage_; }
  // Why the call failed, a line for the terminal ("SSH: the board refused the login of bbs.").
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

  // As read(2) and send(2) on a socket: bytes of the session (n > 0), 0 once it has ended, -1
  // with errno EAGAIN when nothing can move now.
  ssize_t Read(uint8_t* buf, size_t n);
  ssize_t Write(const uint8_t* buf, size_t n);
  // True when libssh may hold bytes of the session, or its end, out of poll's sight: taken in
  // while it sent, or left by a Read that filled its buffer.
  bool Buffered() const;

  // Takes the output window's new number of rows and tells a board that gave the session a pty.
  void SetRows(int rows);

 private:
  enum class Step {
    kHandshake,
    kHostKey,
    kNone,
    kKeys,
    kKeyPassphrase,
    kSendKey,
    kEntryPassword,
    kKbdint,
    kKbdintAnswers,
    kTypedPassword,
    kSendTypedPassword,
    kOpenChannel,
    kPty,
    kShell,
  };

  bool Advance();
  bool Then(int rc, Step next);
  bool CheckHostKey();
  void KeepHostKey();
  bool Authenticated(int rc);
  void NextMethod();
  static int NoteLockedKey(const char* prompt, char* buf, size_t len, int echo, int verify,
                           void* call);
  bool UnlockKey();
  void AskPassphrase(bool wrong);
  void SkipKey();
  void Ask(CallQuestion question);
  std::optional<std::string> TakeAnswer();
  void Fail(std::string why);
  bool OutputWaiting() const;
  std::string LibraryError() const;

  UniqueFd socket_;  // handed to libssh, which may close it on an error of the connection
  Login login_;
  std::string known_hosts_;
  std::string host_name_;  // as known_hosts names it: host, or [host]:port
  int rows_;
  ssh_session_struct* session_ = nullptr;
  ssh_channel_struct* channel_ = nullptr;
  std::unique_ptr<ssh_channel_callbacks_struct> callbacks_;  // outlives the channel
  std::unique_ptr<ssh_callbacks_struct> session_callbacks_;  // outlives the session
  bool news_ = false;  // the board's bytes or its end came in since Read last found none

  Stage stage_ = Stage::kSettingUp;
  Step step_ = Step::kHandshake;
  std::string failure_;
  std::unique_ptr<AskedQuestion> question_;
  int methods_ = 0;  // the login methods the board offers
  int kbdint_failures_ = 0, typed_failures_ = 0;
  bool keys_tried_ = false;               // the agent's keys and the unlocked key files
  std::vector<std::string> locked_keys_;  // key files that want a passphrase, in turn
  size_t locked_key_ = 0;                 // the one asked for now
  int passphrase_failures_ = 0;
  ssh_key_struct* key_ = nullptr;  // the unlocked key, until the board has answered it
  int prompts_ = 0, prompt_ = 0;   // of the keyboard-interactive round
  std::string typed_password_;
  size_t terminal_type_ = 0;
  bool pty_ = false;
};

}  // namespace harbelin
