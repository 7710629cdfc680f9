// The user's own ssh configuration in an SSH call: ~/.ssh/config, read by libssh for the host as
// dialled, so that `ssh:mybbs` may name a Host block there (HostName, Port, User, IdentityFile),
// and ~/.ssh's keys id_ed25519, id_ecdsa and id_rsa. HOME says where ~ is. Only the user's file
// is read, not the system's; the known hosts stay the program's own (ssh_call.h).
#pragma once

#include <string>

#include "platform/line/dial_target.h"

struct ssh_session_struct;

namespace harbelin {

// Where an SSH call goes and as whom.
struct SshDestination {
  std::string host, port, user;
  bool operator==(const SshDestination&) const = default;
};

// The destination of an SSH target: the user and port it names, else those of the Host block
// for its host, else "bbs" and 22; the block's HostName, else the target's host.
SshDestination ResolveSshDestination(const DialTarget& target);

// Points the session, whose host is set to the host as dialled, at ~/.ssh and reads the config
// there for it (a missing file is no config). False when libssh could not read it.
bool ReadUserSshConfig(ssh_session_struct* session);

}  // namespace harbelin
