// The built-in modem's SSH calls against the system's sshd on the loopback (support/test_sshd.h),
// whose users' shell is a small board script; the questions a call asks are answered by the
// test in place of the boxes. Calls that fail before any SSH is spoken are compared with the
// same calls by telnet, which must fail the same way.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/line/call_questions.h"
#include "platform/line/modem.h"
#include "platform/unique_fd.h"
#include "support/loopback.h"
#include "support/modem_call_test.h"
#include "support/modem_driver.h"
#include "support/scoped_env.h"
#include "support/test_sshd.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop. The
// string holds NUL, CR and 0xFF too, so it must be handled by its length.
std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// Two lower-case digits for each byte, high half first: 0x0A gives "0a". The loop variable is
// unsigned because a plain char may be negative from 0x80 on, and the shift would then index
// outside kDigits.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

// The second line reports the terminal type and size that the board sees, so waiting for this text
// also checks that the call passed on "ansi", 25 rows and 80 columns.
const std::string kGreeting = "Welcome to the test board\r\nTERM=ansi size=25 80\r\n";

class SshCallTest : public ModemCallTest {
 protected:
  // The file is read anew on each call, so a test can compare its contents before and after a
  // call.
  std::string KnownHosts() const { return ReadWholeFile(driver.dir() + "/harbelin.known_hosts"); }
};

// A test against a running sshd; skipped where none can run.
class SshBoardTest : public SshCallTest {
 protected:
  // GTEST_SKIP returns from this function only. A derived SetUp must therefore ask IsSkipped()
  // before it touches sshd, which is still empty after a skip.
  void SetUp() override {
    if (const std::string why = TestSshd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    sshd.emplace();
    EchoOff();
  }
  // Call this before dialling: with the key already on file, the call goes through without the
  // first-call question, and asked stays empty unless something else is asked.
  void TrustTheBoard() {
    WriteWholeFile(driver.dir() + "/harbelin.known_hosts", sshd->KnownHostsLine() + "\n");
  }

  // Optional, so that the server starts only once SetUp has found that it can run here.
  std::optional<TestSshd> sshd;
};

// Two calls to the same board: the first leaves the host key unaccepted, the second accepts it and
// then tries the stream, the window size and the hang-up on one connection.
TEST_F(SshBoardTest, FirstCallAsksForTheKeyThenEveryByteGoesBothWaysAndTheRowsFollow) {
  // Refused, the key is not kept and the call ends before any login.
  ASSERT_TRUE(Dial(sshd->Target("bbs"), "not accepted.\r\n\r\nNO CARRIER\r\n"));
  EXPECT_FALSE(driver.modem().Carrier());
  EXPECT_EQ(KnownHosts(), "");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, CallQuestion::Kind::kYesNo);
  // The host stands in brackets with the port after it, the form that known_hosts uses for a port
  // other than 22.
  const std::string name = "[127.0.0.1]:" + std::to_string(sshd->port());
  EXPECT_EQ(asked[0].lines,
            (std::vector<std::string>{"This is the first call to " + name + ".",
                                      "Its ssh-ed25519 host key has the fingerprint",
                                      sshd->Fingerprint()}));

  // The speed in the CONNECT message follows the line settings, so 9600 here must show up as
  // CONNECT 9600 below.
  driver.modem().SetLine(LineSettings{9600, 8, 'N', 1});
  answers = {"y"};
  ASSERT_TRUE(Dial(sshd->Target("bbs"), "CONNECT 9600\r\n"));
  EXPECT_TRUE(driver.modem().Carrier());
  // Exactly one line is expected: the refused call must have added nothing and the accepted one
  // must have added the key once.
  EXPECT_EQ(KnownHosts(), sshd->KnownHostsLine() + "\n");
  struct stat st {};
  ASSERT_EQ(stat((driver.dir() + "/harbelin.known_hosts").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(Shows(kGreeting)) << dte;

  Type("ehello board\r");
  EXPECT_TRUE(Shows("you typed: hello board\r\n")) << dte;
  Type("b");
  EXPECT_TRUE(Shows("<<" + EveryByte() + ">>\r\n")) << dte;
  // The board answers in hex, so the reply shows precisely which bytes reached it: 256 bytes give
  // 512 digits, from 00 to ff.
  Type("r" + EveryByte());
  EXPECT_TRUE(Shows("got=" + Hex(EveryByte()) + "\r\n")) << dte;

  SetCallRows(50);
  driver.PumpOnce(0);  // the new size goes out before what is typed next
  Type("s");
  EXPECT_TRUE(Shows("size=50 80\r\n")) << dte;
  // Back to the 25 rows that kGreeting expects, as the row count is set by a free function and not
  // on this test's modem.
  SetCallRows(25);

  // The board's last words come before NO CARRIER.
  dte.clear();
  Type("q");
  EXPECT_TRUE(driver.DteEndsWith("bye\r\n\r\nNO CARRIER\r\n", kDeadlineMs)) << dte;
  EXPECT_FALSE(driver.modem().Carrier());
  // One question for each of the two calls: after the key was accepted, the login as bbs asked
  // nothing more.
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(SshBoardTest, AKnownKeyIsNotAskedForAndAChangedOneRefusesTheCallBeforeTheLogin) {
  TrustTheBoard();
  ASSERT_TRUE(Dial(sshd->Target("bbs"), "CONNECT 2400\r\n"));
  ASSERT_TRUE(Shows(kGreeting));
  Type("q");
  ASSERT_TRUE(driver.DteEndsWith("NO CARRIER\r\n", kDeadlineMs));
  EXPECT_TRUE(asked.empty());

  // The known_hosts file still holds the old key, so the next call meets a key that differs from
  // the one on file.
  sshd->NewHostKey();
  // Taken after the key change, so that the part of the log cut out below covers the refused call
  // but not the earlier, successful login of bbs.
  const std::string log_before = sshd->Log();
  const std::string kept = KnownHosts();
  const std::string name = "[127.0.0.1]:" + std::to_string(sshd->port());
  ASSERT_TRUE(
      Dial(sshd->Target("bbs"), "\r\nSSH: the host key of " + name +
                                    " has changed; the call was refused.\r\n\r\nNO CARRIER\r\n"));
  // The first call asked nothing, so this single entry belongs to the refused one. It is a notice
  // and not a yes-or-no question: the user is told of the change but cannot accept the new key
  // there.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, CallQuestion::Kind::kNotice);
  EXPECT_EQ(asked[0].lines[0], "The host key of " + name + " has changed!");
  EXPECT_TRUE(Contains(asked[0].lines[1], driver.dir() + "/harbelin.known_hosts"))
      << asked[0].lines[1];
  // A changed key must not replace the one on file, or the next call would go through unnoticed.
  EXPECT_EQ(KnownHosts(), kept);
  // The board never heard of a user: nothing but the handshake went out.
  driver.PumpFor(200);
  const std::string log_after = sshd->Log().substr(log_before.size());
  EXPECT_FALSE(Contains(log_after, " bbs ")) << log_after;
}

TEST_F(SshBoardTest, EscapeHoldsTheCallAtoReturnsAndH0OrDtrHangUp) {
  TrustTheBoard();
  Type("ATS12=5\r");  // a guard time of 100 ms
  // DTR is raised before the call so that lowering it further down is a real change, which the
  // modem takes as a hang-up.
  driver.modem().SetModemLines(true, true);
  ASSERT_TRUE(Dial(sshd->Target("bbs"), "CONNECT 2400\r\n"));
  ASSERT_TRUE(Shows(kGreeting));
  // The 150 ms of silence outlast the 100 ms guard time. Without such a pause before it, +++ would
  // count as data and go to the board.
  driver.PumpFor(150);
  dte.clear();
  Type("+++");
  EXPECT_TRUE(driver.DteEndsWith("\r\nOK\r\n"));
  EXPECT_TRUE(driver.modem().Carrier());
  Type("ATO\r");
  EXPECT_TRUE(driver.DteEndsWith("\r\nCONNECT 2400\r\n"));
  // The board's answer shows that ATO returned to the same session, still logged in, and did not
  // merely print CONNECT.
  Type("eback\r");
  EXPECT_TRUE(Shows("you typed: back\r\n")) << dte;

  driver.PumpFor(150);
  Type("+++");
  ASSERT_TRUE(driver.DteEndsWith("\r\nOK\r\n"));
  dte.clear();
  Type("ATH0\r");
  EXPECT_TRUE(driver.DteEndsWith("\r\nOK\r\n"));
  EXPECT_FALSE(driver.modem().Carrier());

  // A second call, since ATH0 ended the first; this one is to be ended by DTR.
  ASSERT_TRUE(Dial(sshd->Target("bbs"), "CONNECT 2400\r\n"));
  dte.clear();
  driver.modem().SetModemLines(false, true);
  EXPECT_TRUE(driver.DteEndsWith("\r\nNO CARRIER\r\n"));
  EXPECT_FALSE(driver.modem().Carrier());
  // Both times the server was told that the caller hung up, rather than finding the
  // connection gone.
  const auto count = [&](std::string_view what) {
    const std::string log = sshd->Log();
    size_t n = 0;
    for (size_t at = 0; (at = log.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  // Two, one for ATH0 and one for the DTR drop. sshd writes its log in its own time, hence the
  // wait; it logs the received disconnect before this line, so the checks that follow need no wait
  // of their own.
  EXPECT_TRUE(WaitUntil([&] { return count("Disconnected from user bbs") == 2; })) << sshd->Log();
  EXPECT_EQ(count("Received disconnect from 127.0.0.1"), 2u) << sshd->Log();
  EXPECT_EQ(count("Connection closed by"), 0u) << sshd->Log();
}

// How a login goes: the server offers keyboard-interactive or not, the directory entry hands
// down a password or none, and the user answers the prompts in turn.
struct LoginCase {
  // Becomes part of the test's name, so it may hold only letters and digits.
  const char* name;
  bool keyboard_interactive;
  // Empty when the directory entry has no password to hand down.
  std::string entry_password;
  // The answers in the order they are used; std::nullopt stands for a prompt that the user
  // cancels.
  std::vector<std::optional<std::string>> typed;
  std::string result;  // what the call ends with
  std::string logged;  // what sshd says of it
  // The prompts the user must see, in order and no others; an empty list means that the login asks
  // nothing.
  std::vector<std::string> prompts;
};

// googletest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const LoginCase& c, std::ostream* out) {
  *out << c.name;
}

class SshLoginTest : public SshCallTest, public ::testing::WithParamInterface<LoginCase> {
 protected:
  void SetUp() override {
    if (const std::string why = TestSshd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    // The server has to know at its start whether to offer keyboard-interactive, so each case gets
    // an sshd of its own.
    sshd.emplace(TestSshd::Options{.keyboard_interactive = GetParam().keyboard_interactive});
    WriteWholeFile(driver.dir() + "/harbelin.known_hosts", sshd->KnownHostsLine() + "\n");
    EchoOff();
  }
  std::optional<TestSshd> sshd;
};

const std::string kPassword = TestSshd::kMemberPassword;

TEST_P(SshLoginTest, LogsInAsBoardsDoOrSaysWhyNot) {
  const LoginCase& c = GetParam();
  answers.assign(c.typed.begin(), c.typed.end());
  // Set before dialling, and also when it is empty, so that each case states its own entry
  // password and relies on no earlier one.
  SetCallPassword(c.entry_password);
  ASSERT_TRUE(Dial(sshd->Target("member"), c.result));
  std::vector<std::string> prompts;
  for (const CallQuestion& q : asked) {
    EXPECT_EQ(q.kind, CallQuestion::Kind::kText);
    // Every prompt in these logins asks for a password, so none may echo what is typed.
    EXPECT_FALSE(q.echo) << q.prompt;
    prompts.push_back(q.prompt);
  }
  EXPECT_EQ(prompts, c.prompts);
  // The server's own words tell which method let the user in, which the modem's output does not
  // show. They may reach the log after the call has connected, hence the wait.
  EXPECT_TRUE(WaitUntil([&] { return Contains(sshd->Log(), c.logged); })) << sshd->Log();
  EXPECT_FALSE(Contains(dte, kPassword)) << "the password was shown";
  if (Contains(c.result, "CONNECT")) {
    EXPECT_TRUE(Shows(kGreeting)) << dte;
  }
}

// The entry's password goes first and costs no prompt: EntryPassword expects none, and
// WrongEntryPasswordThenTyped only the one for the password typed afterwards. A cancelled prompt
// ends the call at once, while three wrong passwords end it with the board's refusal.
INSTANTIATE_TEST_SUITE_P(
    Logins, SshLoginTest,
    ::testing::Values(LoginCase{"EntryPassword",
                                true,
                                kPassword,
                                {},
                                "CONNECT 2400\r\n",
                                "Accepted password for member",
                                {}},
                      LoginCase{"KeyboardInteractiveTyped",
                                true,
                                "None.",
                                {kPassword},
                                "CONNECT 2400\r\n",
                                "Accepted keyboard-interactive/pam for member",
                                {"Password: "}},
                      LoginCase{"WrongEntryPasswordThenTyped",
                                false,
                                "wrong",
                                {kPassword},
                                "CONNECT 2400\r\n",
                                "Accepted password for member",
                                {"Password: "}},
                      LoginCase{"PasswordTyped",
                                false,
                                "",
                                {"wrong", kPassword},
                                "CONNECT 2400\r\n",
                                "Accepted password for member",
                                {"Password: ", "Password: "}},
                      LoginCase{"Cancelled",
                                true,
                                "",
                                {std::nullopt},
                                "\r\nSSH: the login was cancelled.\r\n\r\nNO CARRIER\r\n",
                                "Disconnected from authenticating user member",
                                {"Password: "}},
                      LoginCase{
                          "Refused",
                          false,
                          "",
                          {"one", "two", "three"},
                          "\r\nSSH: the board refused the login of member.\r\n\r\nNO CARRIER\r\n",
                          "Failed password for member",
                          {"Password: ", "Password: ", "Password: "}}),
    [](const ::testing::TestParamInfo<LoginCase>& param_info) {
      return std::string(param_info.param.name);
    });

// A port that answers TCP and then says what no SSH server says.
class NotSsh {
 public:
  NotSsh() : listener_(ListenOnLoopback(&port, true)) {}
  void AddPollFds(std::vector<pollfd>& fds) { fds.push_back({listener_.get(), POLLIN, 0}); }
  void Service() {
    // The driver may service this peer when nobody is calling; the descriptor is then empty and
    // nothing happens. A caller is closed at the end of this function, so it gets the one line and
    // then the end of the connection.
    UniqueFd caller(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (caller) {
      [[maybe_unused]] ssize_t n = write(caller.get(), "Hello\r\n", 7);
    }
  }
  // Must stay declared before listener_. Members are initialized in that order, so the 0 is set
  // first and ListenOnLoopback then stores the real port; the other way round, the 0 would
  // overwrite it.
  uint16_t port = 0;

 private:
  UniqueFd listener_;
};

TEST_F(SshCallTest, ACallThatFindsNoBoardFailsAsByTelnet) {
  int closed_port;
  {
    NotSsh gone;
    // The listener is closed when the block ends, so a call to this port is refused.
    closed_port = gone.port;
  }
  // Echo would put the dialled command into dte, and the two outputs compared below would then
  // differ by the "ssh:" in it.
  EchoOff();
  // Three ways to fail before any SSH is spoken: a refused connection, a name that does not
  // resolve (.invalid is reserved for that) and a target that is no proper host name.
  for (const std::string& host :
       {"127.0.0.1:" + std::to_string(closed_port), "no-such-host.invalid"s, "bad host"s}) {
    ASSERT_TRUE(Dial(host, "\r\n"));
    // A copy, because the next call writes its output to the same dte.
    const std::string by_telnet = dte;
    EXPECT_TRUE(Dial("ssh:" + host, by_telnet)) << "telnet gave " << by_telnet;
    EXPECT_EQ(dte, by_telnet) << host;
  }

  NotSsh not_ssh;
  // The test has a single thread, so the driver must run this peer between the modem's own steps;
  // without these hooks nobody would accept the call.
  driver.peer_fds = [&](std::vector<pollfd>& fds) { not_ssh.AddPollFds(fds); };
  driver.peer_service = [&] { not_ssh.Service(); };
  ASSERT_TRUE(Dial("ssh:127.0.0.1:" + std::to_string(not_ssh.port), "\r\nNO CARRIER\r\n"));
  // Only the start is checked, as the rest of the reason is left open here. Unlike the failures
  // above, this one gets an SSH message, since a server did answer.
  EXPECT_TRUE(dte.starts_with("\r\nSSH: ")) << dte;
  EXPECT_FALSE(driver.modem().Carrier());
}

// An ssh-agent of the test's own, on a socket in dir, holding the keys it is given.
class TestSshAgent {
 public:
  explicit TestSshAgent(const std::string& dir) : socket_(dir + "/agent.sock") {
    // With -s the agent goes to the background and prints shell commands such as
    // "SSH_AGENT_PID=1234; export SSH_AGENT_PID;". The name and its equals sign are 14 characters
    // long, and atoi stops at the semicolon, giving 1234.
    const std::string said = RunCaptured({"ssh-agent", "-s", "-a", socket_});
    if (const size_t at = said.find("SSH_AGENT_PID="); at != std::string::npos) {
      pid_ = std::atoi(said.c_str() + at + 14);
    }
  }
  ~TestSshAgent() {
    // The agent runs on in the background unless it is stopped here. The check matters: kill with
    // a pid of -1 would signal every process that the user may signal.
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  // A copy would stop the same agent twice, the first time while the other object still uses it.
  TestSshAgent(const TestSshAgent&) = delete;
  TestSshAgent& operator=(const TestSshAgent&) = delete;

  bool Add(const std::string& key) const {
    int status = -1;
    // env gives the socket to ssh-add alone, so that adding a key does not make the agent visible
    // to the modem. Tests do that separately with a ScopedEnv.
    RunCaptured({"env", "SSH_AUTH_SOCK=" + socket_, "ssh-add", "-q", key}, &status);
    return pid_ > 0 && status == 0;
  }
  const std::string& socket() const { return socket_; }

 private:
  std::string socket_;
  pid_t pid_ = -1;
};

// Calls of a user who may log on with a key only, with a home directory of the test's own for
// ~/.ssh and no agent unless the test starts one.
class SshKeyTest : public SshBoardTest {
 protected:
  void SetUp() override {
    SshBoardTest::SetUp();
    // After a skip in the base class there is no sshd, and TrustTheBoard would dereference an
    // empty optional.
    if (IsSkipped()) return;
    TrustTheBoard();
    std::filesystem::create_directories(ssh_dir);
  }
  // Dials the key holder and, when the call is made, sees the board greet and says goodbye.
  ::testing::AssertionResult Call(const std::string& target, const std::string& expect_end) {
    // The server's log goes into the failure message, as it often holds the only reason for a
    // refused key.
    if (auto dialled = Dial(target, expect_end); !dialled) return dialled << "\n" << sshd->Log();
    // A call that is meant to fail is finished here. One that connects goes on to the board's
    // goodbye, which leaves the modem on hook for the next Dial.
    if (!Contains(expect_end, "CONNECT")) return ::testing::AssertionSuccess();
    if (!Shows(kGreeting)) return ::testing::AssertionFailure() << "no greeting: " << dte;
    Type("q");
    if (!driver.DteEndsWith("bye\r\n\r\nNO CARRIER\r\n", kDeadlineMs)) {
      return ::testing::AssertionFailure() << "no goodbye: " << dte;
    }
    return ::testing::AssertionSuccess();
  }
  // Counts from the start of this test's sshd, so a test that makes several calls compares with
  // the running total.
  size_t KeyLogons() const {
    const std::string log = sshd->Log(), what = "Accepted publickey for "s + TestSshd::kKeyHolder;
    size_t n = 0;
    for (size_t at = 0; (at = log.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  }

  // The order of these members matters: ssh_dir is built from home, and home_env below hands home
  // to the environment. All of it is in place before SetUp creates the directory.
  const std::string home = driver.dir() + "/home", ssh_dir = home + "/.ssh";
  const std::string refused = "\r\nSSH: the board refused the login of "s + TestSshd::kKeyHolder +
                              ".\r\n\r\nNO CARRIER\r\n";
  ScopedEnv home_env{"HOME", home};
  // Unset, so that an agent of whoever runs the tests cannot offer its keys and change the
  // outcome.
  ScopedEnv agent_env{"SSH_AUTH_SOCK", std::nullopt};
};

TEST_F(SshKeyTest, TheAgentsKeysAndTheUsersOwnKeyFilesLogOnWithoutAQuestion) {
  const std::string target = sshd->Target(TestSshd::kKeyHolder);
  // The board would take this key, but it lies outside ~/.ssh and no agent holds it, so the call
  // must be refused. This shows that later successes come from the key's place and not from its
  // being authorized.
  sshd->AuthorizeKey(TestSshd::MakeUserKey(driver.dir() + "/elsewhere"));
  ASSERT_TRUE(Call(target, refused));

  TestSshAgent agent(driver.dir());
  const std::string held = driver.dir() + "/held";
  sshd->AuthorizeKey(TestSshd::MakeUserKey(held));
  ASSERT_TRUE(agent.Add(held));
  std::filesystem::remove(held);  // the agent's copy alone
  {
    ScopedEnv with_agent("SSH_AUTH_SOCK", agent.socket());
    ASSERT_TRUE(Call(target, "CONNECT 2400\r\n"));
  }
  // The same target is refused again once the agent is out of the environment, so the success
  // above was due to the agent.
  ASSERT_TRUE(Call(target, refused));

  for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
    SCOPED_TRACE(name);
    const std::string file = ssh_dir + "/" + name;
    sshd->AuthorizeKey(TestSshd::MakeUserKey(file));
    ASSERT_TRUE(Call(target, "CONNECT 2400\r\n"));
    // Removed before the next round, or that call could log on with this key and prove nothing
    // about its own.
    std::filesystem::remove(file);
  }
  EXPECT_TRUE(asked.empty());
  // One logon through the agent and one for each of the three file names; the two refused calls
  // add none.
  EXPECT_TRUE(WaitUntil([&] { return KeyLogons() == 4; })) << sshd->Log();
}

TEST_F(SshKeyTest, ALockedKeyAsksItsPassphraseAgainWhenWrongAndEscapeSkipsIt) {
  const std::string target = sshd->Target(TestSshd::kKeyHolder);
  const std::string file = ssh_dir + "/id_ed25519", passphrase = "open sesame";
  sshd->AuthorizeKey(TestSshd::MakeUserKey(file, passphrase));
  // The wrong passphrase comes first, so two questions are expected and the second must say that
  // the first answer failed.
  answers = {"not it", passphrase};
  ASSERT_TRUE(Call(target, "CONNECT 2400\r\n"));
  ASSERT_EQ(asked.size(), 2u);
  for (const CallQuestion& q : asked) {
    EXPECT_EQ(q.kind, CallQuestion::Kind::kText);
    EXPECT_FALSE(q.echo);
    EXPECT_EQ(q.prompt, "Passphrase: ");
    // Counted from the end because the repeated question has an extra line at its front; the file
    // name and the line before it keep their places in both.
    EXPECT_EQ(q.lines.back(), file);
    EXPECT_EQ(q.lines.end()[-2], "This key is locked by a passphrase:");
  }
  EXPECT_EQ(asked[1].lines.front(), "The passphrase was wrong.");
  EXPECT_FALSE(Contains(dte, passphrase));

  // Escape skips the key; three wrong passphrases do too; either way the board lets no one in.
  for (const std::vector<std::optional<std::string>>& typed :
       {std::vector<std::optional<std::string>>{std::nullopt},
        std::vector<std::optional<std::string>>{"one", "two", "three"}}) {
    asked.clear();
    answers.assign(typed.begin(), typed.end());
    ASSERT_TRUE(Call(target, refused));
    // One question when the key is skipped and three when each passphrase is wrong, so no fourth
    // try is offered.
    EXPECT_EQ(asked.size(), typed.size());
  }

  // The agent's keys come first: with one that the board takes, the locked key is not asked for.
  TestSshAgent agent(driver.dir());
  const std::string held = driver.dir() + "/held";
  sshd->AuthorizeKey(TestSshd::MakeUserKey(held));
  ASSERT_TRUE(agent.Add(held));
  ScopedEnv with_agent("SSH_AUTH_SOCK", agent.socket());
  asked.clear();
  ASSERT_TRUE(Call(target, "CONNECT 2400\r\n"));
  // The locked id_ed25519 is still in ssh_dir, so the absence of a question shows that the agent's
  // key was tried and taken before it.
  EXPECT_TRUE(asked.empty());
  // The call with the right passphrase and the one through the agent; the two refused calls
  // between them do not count.
  EXPECT_EQ(KeyLogons(), 2u);
}

TEST_F(SshKeyTest, AHostBlockOfTheUsersConfigGivesHostPortUserAndKeyUnlessTheTargetDoes) {
  const std::string key = ssh_dir + "/board_key";  // no name tried without the config
  sshd->AuthorizeKey(TestSshd::MakeUserKey(key));
  // The alias mybbs resolves only through this block, so a call that connects must have taken the
  // host, port, user and key from it.
  WriteWholeFile(ssh_dir + "/config", "Host mybbs\n  HostName 127.0.0.1\n  Port " +
                                          std::to_string(sshd->port()) + "\n  User " +
                                          TestSshd::kKeyHolder + "\n  IdentityFile " + key + "\n");
  WriteWholeFile(driver.dir() + "/harbelin.hosts", "555-0199 ssh:mybbs\n");
  // The second form goes through harbelin.hosts first, which shows that a target found there is
  // looked up in the config like one that is dialled directly.
  for (const char* dialled : {"ssh:mybbs", "555-0199"}) {
    ASSERT_TRUE(Call(dialled, "CONNECT 2400\r\n")) << dialled;
  }
  EXPECT_TRUE(WaitUntil([&] { return KeyLogons() == 2; })) << sshd->Log();

  // A user the target names is the one logged in, at the config's host and port.
  answers = {std::nullopt};
  ASSERT_TRUE(Call("ssh:member@mybbs", "\r\nSSH: the login was cancelled.\r\n\r\nNO CARRIER\r\n"));
  ASSERT_EQ(asked.size(), 1u);
  // The address in the prompt is the config's HostName and Port, while the user is the one from
  // the target and not the config's User.
  EXPECT_EQ(asked[0].lines[0], "member@[127.0.0.1]:" + std::to_string(sshd->port()) + " asks:");

  // A port the target names is the one called.
  int closed_port;
  {
    NotSsh gone;
    closed_port = gone.port;
  }
  ASSERT_TRUE(Dial("127.0.0.1:" + std::to_string(closed_port), "\r\n"));
  const std::string by_telnet = dte;
  // The config's own port has just answered, so failing exactly as telnet does on the closed port
  // shows that the target's port was used instead.
  EXPECT_TRUE(Dial("ssh:mybbs:" + std::to_string(closed_port), by_telnet));
  EXPECT_EQ(dte, by_telnet);
}

}  // namespace
}  // namespace harbelin
