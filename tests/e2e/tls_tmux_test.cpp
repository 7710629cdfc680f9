// Telnet over TLS as the user meets it: the real binary in tmux calls a TLS server on the
// loopback (a certificate made by the openssl program) in front of a telnet test board.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harbelin_tmux_fixture.h"
#include "support/test_tls_front.h"

namespace harbelin {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

class TlsTmuxTest : public DialingTmuxTest {
 protected:
  void SetUp() override {
    DialingTmuxTest::SetUp();
    if (IsSkipped()) return;
    if (const std::string why = TestTlsFront::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    board_.emplace(TestBoard::Telnet::kBinary);
    front_.emplace(board_->port());
  }
  void TearDown() override { front_.reset(); }

  std::string Name() const { return "127.0.0.1:" + std::to_string(front_->port()); }
  std::string TlsHosts() const { return ReadWholeFile(dir_ / "harbelin.tls_hosts"); }
  void Dial() const {
    pane_->Literal("ATDT " + front_->Target());
    pane_->Keys("Enter");
  }

  std::optional<TestTlsFront> front_;
};

// The first call shows the certificate's fingerprint in a box and Y trusts it; the board's text
// reaches the screen and what is typed reaches the board. The second call asks nothing; once the
// certificate has changed the call is refused in a box, and the board gets nothing.
TEST_F(TlsTmuxTest, TheFirstCallAsksTheSecondIsSilentAChangedCertificateIsRefused) {
  Start();
  ASSERT_TRUE(PassSplash());
  Dial();
  const std::string fingerprint = front_->Fingerprint();
  ASSERT_TRUE(pane_->WaitForText("This is the first call to " + Name() + ".")) << pane_->History();
  EXPECT_TRUE(pane_->WaitForText("Its certificate does not verify: self-signed certificate."));
  EXPECT_TRUE(pane_->WaitForText(fingerprint.substr(0, 47)));
  EXPECT_TRUE(pane_->WaitForText(fingerprint.substr(48)));
  ASSERT_TRUE(pane_->WaitForText("Trust this certificate and go on (Y/N)?")) << pane_->History();
  pane_->Keys("y");
  ASSERT_TRUE(pane_->WaitForText("CONNECT 2400")) << pane_->History();
  EXPECT_EQ(TlsHosts(), Name() + " " + fingerprint + "\n");
  ASSERT_TRUE(board_->WaitConnections(1));
  board_->Send("Welcome to the secure board\r\n");
  EXPECT_TRUE(pane_->WaitForText("Welcome to the secure board")) << pane_->History();
  pane_->Literal("hello over tls");
  pane_->Keys("Enter");
  EXPECT_TRUE(board_->WaitReceived("hello over tls\r")) << board_->Received();
  pane_->Keys("M-h");
  ASSERT_TRUE(board_->WaitDisconnected());
  ASSERT_TRUE(WaitUntil([&] { return Count(pane_->History(), "NO CARRIER") == 1; }))
      << pane_->History();

  Dial();
  ASSERT_TRUE(board_->WaitConnections(2)) << pane_->History();
  board_->Send("Second call\r\n");
  ASSERT_TRUE(pane_->WaitForText("Second call")) << pane_->History();
  EXPECT_EQ(Count(pane_->History(), "CONNECT 2400"), 2u);
  EXPECT_EQ(Count(pane_->History(), "This is the first call"), 0u);
  pane_->Keys("M-h");
  ASSERT_TRUE(board_->WaitDisconnected());

  front_->NewCertificate();
  const size_t sent = front_->BytesFromCallers();
  const size_t received = board_->Received().size();
  Dial();
  ASSERT_TRUE(pane_->WaitForText("The certificate of " + Name() + " has changed!"))
      << pane_->History();
  EXPECT_TRUE(pane_->WaitForText("someone may pose as the board. The call was refused."));
  pane_->Keys("Space");
  EXPECT_TRUE(pane_->WaitForText("TLS: the certificate of " + Name() +
                                 " has changed; the call was refused."))
      << pane_->History();
  EXPECT_TRUE(WaitUntil([&] { return Count(pane_->History(), "NO CARRIER") == 3; }))
      << pane_->History();
  EXPECT_EQ(front_->Calls(), 3);
  EXPECT_EQ(front_->BytesFromCallers(), sent);
  EXPECT_EQ(board_->Received().size(), received);
  EXPECT_EQ(TlsHosts(), Name() + " " + fingerprint + "\n");
}

// A board that hangs up while the user looks at its certificate ends the call at once: the box
// closes and the terminal says why.
TEST_F(TlsTmuxTest, ABoardThatHangsUpDuringTheQuestionClosesTheBox) {
  Start();
  ASSERT_TRUE(PassSplash());
  Dial();
  ASSERT_TRUE(pane_->WaitForText("Trust this certificate and go on (Y/N)?")) << pane_->History();
  front_->Reset();
  EXPECT_TRUE(pane_->WaitForText("TLS: the board hung up.")) << pane_->History();
  EXPECT_TRUE(WaitUntil([&] { return Count(pane_->History(), "NO CARRIER") == 1; }))
      << pane_->History();
  EXPECT_FALSE(Contains(pane_->History(), "Trust this certificate")) << pane_->History();
  EXPECT_EQ(TlsHosts(), "");
}

// A board found through harbelin.hosts and dialled from the directory: its close_notify ends the
// call as a telnet board's hanging up does, logged and booked.
TEST_F(TlsTmuxTest, TheBoardsCloseNotifyIsCarrierLossAndTheCallIsBooked) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) { c.KeepLog = true; }));
  WriteWholeFile(dir_ / "harbelin.hosts", "555-0992 " + front_->Target() + "\n");
  WriteWholeFile(dir_ / "harbelin.tls_hosts", Name() + " " + front_->Fingerprint() + "\n");
  PutDirectory({Board("Secure Board", "555-0992")});
  Start();
  ASSERT_TRUE(PassSplash());
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  pane_->Keys("Enter");
  ASSERT_TRUE(board_->WaitConnections(1)) << pane_->History();
  board_->Send("Welcome to the secure board\r\n");
  ASSERT_TRUE(pane_->WaitForText("Welcome to the secure board")) << pane_->History();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // a call of a second or more
  board_->Drop();
  ASSERT_TRUE(pane_->WaitForText("NO CARRIER")) << pane_->History();
  const std::vector<std::string> log =
      WaitUntil([&] { return SplitLines(ReadWholeFile(dir_ / "harbelin.log")).size() == 2; })
          ? SplitLines(ReadWholeFile(dir_ / "harbelin.log"))
          : std::vector<std::string>{};
  ASSERT_EQ(log.size(), 2u) << ReadWholeFile(dir_ / "harbelin.log");
  EXPECT_TRUE(Contains(log[0], "Connected to Secure Board")) << log[0];
  EXPECT_TRUE(Contains(log[1], "Disconnected, elapsed time ")) << log[1];
  EXPECT_TRUE(WaitUntil([&] { return Real48Seconds(Entry(0).TotalTime) >= 1; }));
  EXPECT_EQ(Entry(0).TimesOn, 1);
}

}  // namespace
}  // namespace harbelin
