#include "platform/line/ssh_call.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/dos/dos_files.h"
#include "platform/line/known_hosts_file.h"
#include "platform/line/ssh_user_config.h"

namespace harbelin {
namespace {

constexpr int kColumns = 80;
constexpr int kTries = 3;
// The pty types asked for, in turn: the board's own ANSI, then what every server knows.
constexpr const char* kTerminalTypes[] = {"ansi", "vt100"};
// The most handed to libssh at once: one packet's worth, so that its buffer stays small.
constexpr size_t kWriteChunk = 32 * 1024;

// libssh takes in what the board sends whenever it handles packets, in any of its calls (a flush
// too), and keeps it where poll cannot see it; these tell the call that something came. The
// bytes stay in libssh's buffers for Read (the data callback takes none of them).
int NoteData(ssh_session, ssh_channel, void*, uint32_t, int, void* call) {
  *static_cast<bool*>(call) = true;
  return 0;
}
void NoteEnd(ssh_session, ssh_channel, void* call) {
  *static_cast<bool*>(call) = true;
}

// Overwrites a secret before its memory is given back.
void Forget(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

}  // namespace

std::string KnownHostsFile(const std::string& dir) {
  return ResolveFileName(dir + "/harbelin.known_hosts");
}

SshCall::SshCall(UniqueFd socket, Login login, std::string known_hosts, int rows)
    : socket_(std::move(socket)),
      login_(std::move(login)),
      known_hosts_(std::move(known_hosts)),
      host_name_(login_.port == "22" ? login_.host : "[" + login_.host + "]:" + login_.port),
      rows_(rows) {
  session_ = ssh_new();
  if (!session_) {
    Fail("SSH: out of memory.");
    return;
  }
  const int fd = socket_.get();
  const int quiet = SSH_LOG_NOLOG;
  const bool no = false;
  const unsigned port = static_cast<unsigned>(std::stoul(login_.port));
  // The user's config is read for the host as dialled, for its keys. What it says of logging or
  // of known hosts is overridden: boards are trusted through the program's own file only, and
  // nothing of a login is ever logged.
  if (ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &quiet) != 0 ||
      ssh_options_set(session_, SSH_OPTIONS_HOST, login_.alias.c_str()) != 0 ||
      !ReadUserSshConfig(session_)) {
    PostCallNotice({"The ssh configuration in ~/.ssh/config could not be read:", LibraryError(),
                    "The call goes on without it."});
  }
  session_callbacks_ = std::make_unique<ssh_callbacks_struct>();
  session_callbacks_->userdata = this;
  session_callbacks_->auth_function = NoteLockedKey;
  ssh_callbacks_init(session_callbacks_.get());
  const bool set = ssh_set_callbacks(session_, session_callbacks_.get()) == SSH_OK &&
                   ssh_options_set(session_, SSH_OPTIONS_LOG_VERBOSITY, &quiet) == 0 &&
                   ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &no) == 0 &&
                   ssh_options_set(session_, SSH_OPTIONS_FD, &fd) == 0 &&
                   ssh_options_set(session_, SSH_OPTIONS_HOST, login_.host.c_str()) == 0 &&
                   ssh_options_set(session_, SSH_OPTIONS_PORT, &port) == 0 &&
                   ssh_options_set(session_, SSH_OPTIONS_USER, login_.user.c_str()) == 0 &&
                   ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, known_hosts_.c_str()) == 0 &&
                   ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") == 0;
  if (!set) {
    Fail(LibraryError());
    return;
  }
  ssh_set_blocking(session_, 0);
}

SshCall::~SshCall() {
  Forget(login_.password);
  Forget(typed_password_);
  question_.reset();
  ssh_key_free(key_);
  if (!session_) return;
  // libssh closes the socket itself when the connection fails; then it is no longer ours.
  if (ssh_get_fd(session_) < 0) socket_.Release();
  // libssh writes only once its own poll has seen the socket writable: a poll through the
  // channel lets the disconnect message out at once, and the board hears that we hung up.
  // The disconnect frees the session's channels.
  if (channel_ && stage_ == Stage::kOpen) ssh_channel_poll_timeout(channel_, 0, 0);
  ssh_disconnect(session_);
  ssh_free(session_);
}

void SshCall::AddPollFds(std::vector<pollfd>& fds, bool read, bool write) const {
  if (!session_ || (stage_ != Stage::kSettingUp && stage_ != Stage::kOpen)) return;
  const int fd = ssh_get_fd(session_);
  if (fd < 0) return;
  short events = POLLRDHUP;
  if (question_) {
    fds.push_back({question_->fd(), POLLIN, 0});
  } else if (stage_ == Stage::kSettingUp || read) {
    events |= POLLIN;
  }
  // Bytes for the board wait for the socket, or for the board's window (which a read brings).
  if (OutputWaiting() ||
      (write && stage_ == Stage::kOpen && ssh_channel_window_size(channel_) > 0)) {
    events |= POLLOUT;
  }
  fds.push_back({fd, events, 0});
}

// libssh's flag stays up after its buffer has emptied until it polls again itself; a flush
// tells whether bytes really wait (and sends what the socket takes).
bool SshCall::OutputWaiting() const {
  return (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) &&
         ssh_blocking_flush(session_, 0) == SSH_AGAIN;
}

void SshCall::Service(const pollfd* fds, size_t count) {
  if (stage_ != Stage::kSettingUp && stage_ != Stage::kOpen) return;
  short revents = 0;
  const int fd = ssh_get_fd(session_);
  for (size_t i = 0; i < count; ++i) {
    if (fds[i].fd == fd) revents |= fds[i].revents;
  }
  const bool hung_up = (revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  if (stage_ == Stage::kOpen) {
    // While the session is read, its end comes to Read after the board's last bytes; while it
    // is not, only the socket's end tells.
    if (ssh_blocking_flush(session_, 0) == SSH_ERROR || !ssh_is_connected(session_) ||
        (hung_up && !(revents & POLLIN))) {
      stage_ = Stage::kEnded;
    }
    return;
  }
  if (question_ && !question_->answered()) {
    if (hung_up) Fail("SSH: the board hung up.");
    return;
  }
  while (stage_ == Stage::kSettingUp && Advance()) {
  }
}

// One step of the setting up; true when it moved on and the next may follow at once, false when
// it waits for the board or the user, or the call is over.
bool SshCall::Advance() {
  int rc = SSH_OK;
  switch (step_) {
    case Step::kHandshake:
      return Then(ssh_connect(session_), Step::kHostKey);
    case Step::kHostKey:
      return CheckHostKey();
    case Step::kNone:
      return Authenticated(ssh_userauth_none(session_, nullptr));
    case Step::kKeys:
      rc = ssh_userauth_publickey_auto(session_, nullptr, nullptr);
      // A key file that cannot be read (a damaged .pub) ends the keys, not the call.
      if (rc == SSH_AUTH_ERROR && ssh_is_connected(session_)) rc = SSH_AUTH_DENIED;
      return Authenticated(rc);
    case Step::kKeyPassphrase:
      return UnlockKey();
    case Step::kSendKey:
      rc = ssh_userauth_publickey(session_, nullptr, key_);
      if (rc == SSH_AUTH_AGAIN) return false;
      ssh_key_free(std::exchange(key_, nullptr));
      ++locked_key_;
      return Authenticated(rc);
    case Step::kEntryPassword:
      rc = ssh_userauth_password(session_, nullptr, login_.password.c_str());
      if (rc != SSH_AUTH_AGAIN) Forget(login_.password);
      return Authenticated(rc);
    case Step::kKbdint:
      rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
      if (rc != SSH_AUTH_INFO) {
        if (rc == SSH_AUTH_DENIED) ++kbdint_failures_;
        return Authenticated(rc);
      }
      prompts_ = std::max(ssh_userauth_kbdint_getnprompts(session_), 0);
      prompt_ = 0;
      step_ = Step::kKbdintAnswers;
      return true;
    case Step::kKbdintAnswers: {
      if (question_) {
        std::optional<std::string> answer = TakeAnswer();
        if (!answer) {
          Fail("SSH: the login was cancelled.");
          return false;
        }
        ssh_userauth_kbdint_setanswer(session_, static_cast<unsigned>(prompt_++), answer->c_str());
        Forget(*answer);
      }
      if (prompt_ >= prompts_) {
        step_ = Step::kKbdint;  // sends the answers
        return true;
      }
      char echo = 0;
      const char* prompt =
          ssh_userauth_kbdint_getprompt(session_, static_cast<unsigned>(prompt_), &echo);
      CallQuestion question{.kind = CallQuestion::Kind::kText,
                            .lines = {login_.user + "@" + host_name_ + " asks:"},
                            .prompt = prompt ? prompt : "",
                            .echo = echo != 0};
      // The round's name and instruction come with its first prompt.
      for (const char* text :
           {ssh_userauth_kbdint_getname(session_), ssh_userauth_kbdint_getinstruction(session_)}) {
        if (prompt_ == 0 && text && *text) question.lines.emplace_back(text);
      }
      Ask(std::move(question));
      return false;
    }
    case Step::kTypedPassword: {
      if (!question_) {
        Ask({.kind = CallQuestion::Kind::kText,
             .lines = {"The password of " + login_.user + " at " + host_name_ + ":"},
             .prompt = "Password: ",
             .echo = false});
        return false;
      }
      std::optional<std::string> answer = TakeAnswer();
      if (!answer) {
        Fail("SSH: the login was cancelled.");
        return false;
      }
      typed_password_ = std::move(*answer);
      step_ = Step::kSendTypedPassword;
      return true;
    }
    case Step::kSendTypedPassword:
      rc = ssh_userauth_password(session_, nullptr, typed_password_.c_str());
      if (rc == SSH_AUTH_AGAIN) return false;
      Forget(typed_password_);
      if (rc == SSH_AUTH_DENIED) ++typed_failures_;
      return Authenticated(rc);
    case Step::kOpenChannel:
      if (!channel_) {
        channel_ = ssh_channel_new(session_);
        callbacks_ = std::make_unique<ssh_channel_callbacks_struct>();
        callbacks_->userdata = &news_;
        callbacks_->channel_data_function = NoteData;
        callbacks_->channel_eof_function = NoteEnd;
        callbacks_->channel_close_function = NoteEnd;
        ssh_callbacks_init(callbacks_.get());
        if (channel_) ssh_set_channel_callbacks(channel_, callbacks_.get());
      }
      return Then(channel_ ? ssh_channel_open_session(channel_) : SSH_ERROR, Step::kPty);
    case Step::kPty:
      rc = ssh_channel_request_pty_size(channel_, kTerminalTypes[terminal_type_], kColumns, rows_);
      if (rc == SSH_AGAIN) return false;
      if (rc == SSH_OK) {
        pty_ = true;
        step_ = Step::kShell;
      } else if (!ssh_is_connected(session_) || !ssh_channel_is_open(channel_)) {
        Fail(LibraryError());
        return false;
      } else if (++terminal_type_ == std::size(kTerminalTypes)) {
        step_ = Step::kShell;  // a board that wants no terminal still talks
      }
      return true;
    case Step::kShell:
      if (Then(ssh_channel_request_shell(channel_), Step::kShell)) stage_ = Stage::kOpen;
      return false;
  }
  return false;
}

// What a step's libssh call answered (SSH_OK, SSH_AGAIN or an error): on to next, a wait, or
// the end of the call.
bool SshCall::Then(int rc, Step next) {
  if (rc == SSH_AGAIN) return false;
  if (rc != SSH_OK) {
    Fail(LibraryError());
    return false;
  }
  step_ = next;
  return true;
}

// The host key against the known hosts file: known, new (the user is asked), or changed.
bool SshCall::CheckHostKey() {
  if (question_) {
    if (!TakeAnswer()) {
      Fail("SSH: the host key of " + host_name_ + " was not accepted.");
      return false;
    }
    KeepHostKey();
    step_ = Step::kNone;
    return true;
  }
  switch (ssh_session_is_known_server(session_)) {
    case SSH_KNOWN_HOSTS_OK:
      step_ = Step::kNone;
      return true;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
      break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      PostCallNotice({"The host key of " + host_name_ + " has changed!",
                      "It is not the key kept for it in " + KnownHostsName(known_hosts_) + ":",
                      "someone may pose as the board. The call was refused.",
                      "If the board did change its key, delete its line there."});
      Fail("SSH: the host key of " + host_name_ + " has changed; the call was refused.");
      return false;
    default:
      Fail(LibraryError());
      return false;
  }
  ssh_key key = nullptr;
  unsigned char* hash = nullptr;
  size_t length = 0;
  char* fingerprint = nullptr;
  std::string type;
  if (ssh_get_server_publickey(session_, &key) == SSH_OK &&
      ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
    fingerprint = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    type = ssh_key_type_to_char(ssh_key_type(key));
  }
  ssh_clean_pubkey_hash(&hash);
  ssh_key_free(key);
  if (!fingerprint) {
    Fail(LibraryError());
    return false;
  }
  Ask({.kind = CallQuestion::Kind::kYesNo,
       .lines = {"This is the first call to " + host_name_ + ".",
                 "Its " + type + " host key has the fingerprint", fingerprint},
       .prompt = "Trust this key and go on (Y/N)? "});
  ssh_string_free_char(fingerprint);
  return false;
}

void SshCall::KeepHostKey() {
  char* entry = nullptr;
  std::string why;
  if (ssh_session_export_known_hosts_entry(session_, &entry) != SSH_OK) {
    why = LibraryError();
  } else {
    AppendKnownHost(known_hosts_, entry, &why);
  }
  ssh_string_free_char(entry);
  if (!why.empty()) {
    PostCallNotice(
        {"The key of " + host_name_ + " could not be kept in " + KnownHostsName(known_hosts_) + ":",
         why, "It is trusted for this call only."});
  }
}

// What a login method answered: on to the session, to the next method, or the end.
bool SshCall::Authenticated(int rc) {
  switch (rc) {
    case SSH_AUTH_AGAIN:
      return false;
    case SSH_AUTH_SUCCESS:
      step_ = Step::kOpenChannel;
      return true;
    case SSH_AUTH_DENIED:
    case SSH_AUTH_PARTIAL:
      methods_ = ssh_userauth_list(session_, nullptr);
      NextMethod();
      return stage_ == Stage::kSettingUp;
    default:
      Fail(LibraryError());
      return false;
  }
}

void SshCall::NextMethod() {
  const bool password = methods_ & SSH_AUTH_METHOD_PASSWORD;
  const bool keys = methods_ & SSH_AUTH_METHOD_PUBLICKEY;
  if (keys && !keys_tried_) {
    keys_tried_ = true;
    step_ = Step::kKeys;
  } else if (keys && locked_key_ < locked_keys_.size()) {
    passphrase_failures_ = 0;
    step_ = Step::kKeyPassphrase;
  } else if (password && !login_.password.empty()) {
    step_ = Step::kEntryPassword;
  } else if ((methods_ & SSH_AUTH_METHOD_INTERACTIVE) && kbdint_failures_ < kTries) {
    step_ = Step::kKbdint;
  } else if (password && typed_failures_ < kTries) {
    step_ = Step::kTypedPassword;
  } else {
    Fail("SSH: the board refused the login of " + login_.user + ".");
  }
}

// libssh asks this for the passphrase of a key file it tries, which the user cannot be asked
// while it waits; the file is kept for a question of its own after the other keys.
int SshCall::NoteLockedKey(const char*, char*, size_t, int, int, void* call) {
  SshCall& self = *static_cast<SshCall*>(call);
  char* file = nullptr;
  if (ssh_userauth_publickey_auto_get_current_identity(self.session_, &file) == SSH_OK && file &&
      std::find(self.locked_keys_.begin(), self.locked_keys_.end(), file) ==
          self.locked_keys_.end()) {
    self.locked_keys_.emplace_back(file);
  }
  ssh_string_free_char(file);
  return -1;
}

// The passphrase of the locked key asked for now, against its file: the key unlocked, asked
// again when wrong, or skipped (Escape, or three wrong).
bool SshCall::UnlockKey() {
  if (!question_) {
    AskPassphrase(false);
    return false;
  }
  std::optional<std::string> answer = TakeAnswer();
  if (!answer) {
    SkipKey();
    return stage_ == Stage::kSettingUp;
  }
  const int rc = ssh_pki_import_privkey_file(locked_keys_[locked_key_].c_str(), answer->c_str(),
                                             nullptr, nullptr, &key_);
  Forget(*answer);
  if (rc == SSH_OK) {
    step_ = Step::kSendKey;
    return true;
  }
  if (rc == SSH_ERROR && ++passphrase_failures_ < kTries) {
    AskPassphrase(true);
    return false;
  }
  SkipKey();
  return stage_ == Stage::kSettingUp;
}

void SshCall::AskPassphrase(bool wrong) {
  CallQuestion question{
      .kind = CallQuestion::Kind::kText, .lines = {}, .prompt = "Passphrase: ", .echo = false};
  if (wrong) question.lines.emplace_back("The passphrase was wrong.");
  question.lines.emplace_back("This key is locked by a passphrase:");
  question.lines.push_back(locked_keys_[locked_key_]);
  Ask(std::move(question));
}

void SshCall::SkipKey() {
  ++locked_key_;
  NextMethod();
}

void SshCall::Ask(CallQuestion question) {
  question_ = std::make_unique<AskedQuestion>(std::move(question));
}

std::optional<std::string> SshCall::TakeAnswer() {
  std::optional<std::string> answer = question_->TakeAnswer();
  question_.reset();
  return answer;
}

void SshCall::Fail(std::string why) {
  stage_ = Stage::kFailed;
  failure_ = std::move(why);
  question_.reset();
}

std::string SshCall::LibraryError() const {
  const char* error = session_ ? ssh_get_error(session_) : nullptr;
  return std::string("SSH: ") + (error && *error ? error : "the connection failed") + ".";
}

bool SshCall::Buffered() const {
  return news_ && (stage_ == Stage::kOpen || stage_ == Stage::kEnded);
}

ssize_t SshCall::Read(uint8_t* buf, size_t n) {
  if (!channel_ || (stage_ != Stage::kOpen && stage_ != Stage::kEnded)) {
    errno = EAGAIN;
    return -1;
  }
  const uint32_t want = static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX));
  int got = 0;
  // Without a pty the board's error output comes apart; it is part of the line all the same.
  // Reading either may take in more for the other: the round is repeated until nothing came.
  do {
    news_ = false;
    got = ssh_channel_read_nonblocking(channel_, buf, want, 0);
    if (got <= 0) {
      const int errors = ssh_channel_read_nonblocking(channel_, buf, want, 1);
      if (errors > 0 || got == 0) got = errors;
    }
  } while (got == 0 && news_);
  if (got > 0) {
    news_ = true;  // there may be more
    return got;
  }
  if (got == 0 && stage_ == Stage::kOpen && ssh_is_connected(session_) &&
      !ssh_channel_is_eof(channel_) && !ssh_channel_is_closed(channel_)) {
    errno = EAGAIN;
    return -1;
  }
  stage_ = Stage::kEnded;
  return 0;
}

ssize_t SshCall::Write(const uint8_t* buf, size_t n) {
  if (stage_ == Stage::kEnded || stage_ == Stage::kFailed) {
    errno = EPIPE;
    return -1;
  }
  errno = EAGAIN;
  if (stage_ != Stage::kOpen) return -1;
  // What libssh holds goes out first: only then does it take more.
  if (OutputWaiting()) return -1;
  const size_t room = std::min<size_t>({n, ssh_channel_window_size(channel_), kWriteChunk});
  if (room == 0) return -1;
  const int sent = ssh_channel_write(channel_, buf, static_cast<uint32_t>(room));
  if (sent > 0) {
    ssh_blocking_flush(session_, 0);  // libssh sends only as it polls
    return sent;
  }
  if (sent == SSH_ERROR) {
    stage_ = Stage::kEnded;
    errno = EPIPE;
  }
  return -1;
}

void SshCall::SetRows(int rows) {
  if (rows == rows_) return;
  rows_ = rows;
  if (stage_ == Stage::kOpen && pty_) ssh_channel_change_pty_size(channel_, kColumns, rows_);
}

}  // namespace harbelin
