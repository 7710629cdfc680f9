#include "platform/line/ssh_user_config.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <cstdlib>

namespace harbelin {
namespace {

void Discard(int, const char*, const char*, void*) {}

}  // namespace

bool ReadUserSshConfig(ssh_session session) {
  // A LogLevel in the config turns libssh's log on as it is read: whatever it says, nothing of
  // a call is logged, nor written over the screen.
  ssh_set_log_callback(Discard);
  // libssh finds the home directory through the password database first; the program follows
  // HOME, as the rest of the user's own settings do.
  const char* home = std::getenv("HOME");
  if (home && *home) {
    const std::string dir = std::string(home) + "/.ssh";
    if (ssh_options_set(session, SSH_OPTIONS_SSH_DIR, dir.c_str()) != 0) return false;
  }
  return ssh_options_parse_config(session, "%d/config") == 0;
}

SshDestination ResolveSshDestination(const DialTarget& target) {
  SshDestination to{target.host, DefaultPort(DialKind::kSsh), std::string(kDefaultSshUser)};
  ssh_session session = ssh_new();
  if (!session) return to;
  const int quiet = SSH_LOG_NOLOG;
  if (ssh_options_set(session, SSH_OPTIONS_LOG_VERBOSITY, &quiet) == 0 &&
      ssh_options_set(session, SSH_OPTIONS_HOST, target.host.c_str()) == 0 &&
      ReadUserSshConfig(session)) {
    char* value = nullptr;
    if (ssh_options_get(session, SSH_OPTIONS_HOST, &value) == SSH_OK) to.host = value;
    ssh_string_free_char(value);
    value = nullptr;
    if (ssh_options_get(session, SSH_OPTIONS_USER, &value) == SSH_OK) to.user = value;
    ssh_string_free_char(value);
    unsigned port = 0;
    if (ssh_options_get_port(session, &port) == SSH_OK && port != 0) to.port = std::to_string(port);
  }
  ssh_options_set(session, SSH_OPTIONS_LOG_VERBOSITY, &quiet);
  ssh_free(session);
  if (!target.user.empty()) to.user = target.user;
  if (!target.port.empty()) to.port = target.port;
  return to;
}

}  // namespace harbelin
