// Where an SSH call goes: the dial target, the user's ~/.ssh/config (HOME says where ~ is) and
// the defaults, in that order.
#include "platform/line/ssh_user_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/line/dial_target.h"
#include "support/scoped_env.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

// Each dialled string is parsed into a target, resolved against this config in a scratch home
// directory, and compared as host, port and user. HOME has to point there before the first
// resolve. The last check deletes the file and resolves again, so it passes only if no earlier
// reading is reused.
const char* const kConfig =
    "Host mybbs\n"
    "  HostName bbs.example.org\n"
    "  Port 2222\n"
    "  User alice\n"
    "\n"
    "Host *.example.net\n"
    "  User carol\n";

TEST(SshUserConfig, TheTargetWinsOverTheHostBlockWhichWinsOverTheDefaults) {
  ScopedWorkDir dir;
  ScopedEnv home("HOME", dir.path().string());
  std::filesystem::create_directory(dir.path() / ".ssh");
  WriteWholeFile(dir.path() / ".ssh" / "config", kConfig);
  struct Case {
    std::string dialled;
    SshDestination to;
  };
  // Each field is settled on its own: ssh:mybbs:22 keeps the dialled 22 over the block's 2222, yet
  // takes its host and user from the block. The wildcard block sets only a user, so
  // board.example.net keeps its own name and port 22.
  const Case cases[] = {
      {"ssh:mybbs", {"bbs.example.org", "2222", "alice"}},
      {"ssh:bob@mybbs", {"bbs.example.org", "2222", "bob"}},
      {"ssh:mybbs:22", {"bbs.example.org", "22", "alice"}},
      {"ssh:dave@mybbs:2323", {"bbs.example.org", "2323", "dave"}},
      {"ssh:board.example.net", {"board.example.net", "22", "carol"}},
      {"ssh:other.example.org", {"other.example.org", "22", "bbs"}},
      {"ssh:other.example.org:2022", {"other.example.org", "2022", "bbs"}},
  };
  for (const Case& c : cases) {
    const std::optional<DialTarget> target = ParseDialTarget(c.dialled);
    ASSERT_TRUE(target) << c.dialled;
    EXPECT_EQ(ResolveSshDestination(*target), c.to) << c.dialled;
  }

  // Without a config, only the defaults.
  std::filesystem::remove(dir.path() / ".ssh" / "config");
  EXPECT_EQ(ResolveSshDestination(*ParseDialTarget("ssh:mybbs")),
            (SshDestination{"mybbs", "22", "bbs"}));
}

}  // namespace
}  // namespace harbelin
