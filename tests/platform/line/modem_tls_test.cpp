// Telnet calls over TLS of the built-in modem, against a TLS server on the loopback
// (support/test_tls_front.h) with a certificate made by the openssl program, in front of a
// telnet test board. The questions a call asks are answered by the test in place of the boxes,
// and the modem is served on its own descriptors' wake-ups only.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/line/call_questions.h"
#include "platform/line/modem.h"
#include "support/modem_call_test.h"
#include "support/modem_driver.h"
#include "support/test_board.h"
#include "support/test_tls_front.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

class ModemTlsTest : public ModemCallTest {
 protected:
  ModemTlsTest() { driver.event_driven = true; }
  void SetUp() override {
    if (const std::string why = TestTlsFront::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    front.emplace(board.port(), signer);
    EchoOff();
  }
  std::string TlsHosts() const { return ReadWholeFile(driver.dir() + "/harbelin.tls_hosts"); }
  std::string Name() const { return "127.0.0.1:" + std::to_string(front->port()); }
  std::vector<std::string> FirstCallLines(const std::string& why) const {
    const std::string fingerprint = front->Fingerprint();
    return {"This is the first call to " + Name() + ".",
            "Its certificate does not verify: " + why + ".", "Its SHA-256 fingerprint is",
            fingerprint.substr(0, 47), fingerprint.substr(48)};
  }

  TestTlsFront::Signer signer = TestTlsFront::Signer::kSelf;
  TestBoard board{TestBoard::Telnet::kBinary};
  std::optional<TestTlsFront> front;
};

TEST_F(ModemTlsTest, FirstCallAsksForTheCertificateThenTelnetGoesBothWaysAndTheSecondIsSilent) {
  // Refused, the certificate is not kept and the board hears nothing.
  ASSERT_TRUE(Dial(front->Target(), "\r\nTLS: the certificate of " + Name() +
                                        " was not accepted.\r\n\r\nNO CARRIER\r\n"));
  EXPECT_FALSE(driver.modem().Carrier());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, CallQuestion::Kind::kYesNo);
  EXPECT_EQ(asked[0].lines, FirstCallLines("self-signed certificate"));
  EXPECT_EQ(asked[0].prompt, "Trust this certificate and go on (Y/N)? ");
  EXPECT_EQ(TlsHosts(), "");
  EXPECT_EQ(front->BytesFromCallers(), 0u);

  answers = {"y"};
  ASSERT_TRUE(Dial(front->Target(), "CONNECT 2400\r\n"));
  EXPECT_TRUE(driver.modem().Carrier());
  EXPECT_EQ(TlsHosts(), Name() + " " + front->Fingerprint() + "\n");
  struct stat st {};
  ASSERT_EQ(stat((driver.dir() + "/harbelin.tls_hosts").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Telnet as ever inside: options agreed, every byte both ways, 0xFF escaped.
  ASSERT_TRUE(board.WaitConnections(2));
  EXPECT_EQ(front->ServerName(), "");  // no server name for an address
  board.Send("Welcome over TLS\r\n");
  ASSERT_TRUE(Shows("Welcome over TLS\r\n")) << dte;
  ASSERT_TRUE(driver.Type("hello board\r"));
  ASSERT_TRUE(board.WaitReceived("hello board\r")) << board.Received();
  board.Send(EveryByte());
  EXPECT_TRUE(Shows(EveryByte()));
  const size_t mark = board.Received().size();
  ASSERT_TRUE(driver.Type(EveryByte()));
  EXPECT_TRUE(WaitUntil([&] { return board.Received().size() >= mark + 256; }));
  EXPECT_EQ(board.Received().substr(mark), EveryByte());
  // A flood comes whole, the last bytes too.
  const std::string flood = std::string(300000, 'x') + "end of flood";
  board.Send(flood);
  EXPECT_TRUE(Shows(flood)) << dte.size();

  // The board's close_notify is its hanging up.
  dte.clear();
  board.Send("bye\r\n");
  board.Drop();
  EXPECT_TRUE(driver.DteEndsWith("bye\r\n\r\nNO CARRIER\r\n", kDeadlineMs)) << dte;
  EXPECT_FALSE(driver.modem().Carrier());

  // The second call asks nothing; dropping DTR hangs up, and the board hears goodbye.
  driver.modem().SetModemLines(true, true);
  ASSERT_TRUE(Dial(front->Target(), "CONNECT 2400\r\n"));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(TlsHosts(), Name() + " " + front->Fingerprint() + "\n");
  EXPECT_TRUE(board.WaitConnections(3));
  const int goodbyes = front->Goodbyes();
  driver.modem().SetModemLines(false, true);
  EXPECT_TRUE(driver.DteEndsWith("\r\nNO CARRIER\r\n")) << dte;
  EXPECT_TRUE(WaitUntil([&] { return front->Goodbyes() == goodbyes + 1; }));
  EXPECT_TRUE(board.WaitDisconnected());
}

TEST_F(ModemTlsTest, AChangedCertificateRefusesTheCallBeforeAnythingIsSent) {
  const std::string kept = "# boards\n" + Name() + " " + front->Fingerprint() + "\n";
  WriteWholeFile(driver.dir() + "/harbelin.tls_hosts", kept);
  front->NewCertificate();
  ASSERT_TRUE(
      Dial(front->Target(), "\r\nTLS: the certificate of " + Name() +
                                " has changed; the call was refused.\r\n\r\nNO CARRIER\r\n"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, CallQuestion::Kind::kNotice);
  EXPECT_EQ(asked[0].lines[0], "The certificate of " + Name() + " has changed!");
  EXPECT_TRUE(Contains(asked[0].lines[1], driver.dir() + "/harbelin.tls_hosts"))
      << asked[0].lines[1];
  EXPECT_EQ(TlsHosts(), kept);
  EXPECT_EQ(front->Calls(), 1);
  driver.PumpFor(200);
  EXPECT_EQ(front->BytesFromCallers(), 0u);
  EXPECT_FALSE(driver.modem().Carrier());
}

// However the connection ends under a call, on line or held in command mode, the modem says
// NO CARRIER.
TEST_F(ModemTlsTest, AResetOrAHangUpWhileHeldIsTheCarrierLost) {
  WriteWholeFile(driver.dir() + "/harbelin.tls_hosts", Name() + " " + front->Fingerprint());
  ASSERT_TRUE(driver.Type("ATS12=5\r"));  // a guard time of 100 ms
  ASSERT_TRUE(driver.DteEndsWith("OK\r\n"));
  ASSERT_TRUE(Dial(front->Target(), "CONNECT 2400\r\n"));
  EXPECT_TRUE(asked.empty());
  ASSERT_TRUE(board.WaitConnections(1));
  driver.PumpFor(150);
  ASSERT_TRUE(driver.Type("+++"));
  ASSERT_TRUE(driver.DteEndsWith("\r\nOK\r\n")) << dte;
  board.Drop();
  EXPECT_TRUE(driver.DteEndsWith("\r\nNO CARRIER\r\n", kDeadlineMs)) << dte;
  EXPECT_FALSE(driver.modem().Carrier());

  ASSERT_TRUE(Dial(front->Target(), "CONNECT 2400\r\n"));
  ASSERT_TRUE(board.WaitConnections(2));
  board.Send("on line\r\n");
  ASSERT_TRUE(Shows("on line\r\n"));
  front->Reset();
  EXPECT_TRUE(driver.DteEndsWith("\r\nNO CARRIER\r\n", kDeadlineMs)) << dte;
  EXPECT_FALSE(driver.modem().Carrier());
}

// A board that floods and hangs up while the program takes nothing: its last bytes still come,
// before the NO CARRIER.
TEST_F(ModemTlsTest, TheLastBytesOfABoardThatHangsUpComeFirst) {
  WriteWholeFile(driver.dir() + "/harbelin.tls_hosts", Name() + " " + front->Fingerprint());
  ASSERT_TRUE(Dial(front->Target(), "CONNECT 2400\r\n"));
  ASSERT_TRUE(board.WaitConnections(1));
  dte.clear();
  const std::string flood = std::string(100000, 'x') + "goodbye";
  board.Send(flood);
  board.Drop();
  ASSERT_TRUE(board.WaitDisconnected());
  // The modem goes on while the program is busy and takes nothing.
  for (int pass = 0; pass < 20; ++pass) {
    std::vector<pollfd> fds;
    driver.modem().AddPollFds(fds, false);
    poll(fds.data(), fds.size(), 10);
    driver.modem().Service(fds.data(), fds.size());
  }
  EXPECT_TRUE(driver.DteEndsWith("goodbye\r\nNO CARRIER\r\n", kDeadlineMs)) << dte.size();
  EXPECT_TRUE(dte == flood + "\r\nNO CARRIER\r\n") << dte.size();
}

// Keys typed as the board hangs up reach a connection it has reset; the call's goodbye on it is
// no signal that ends the program, and the call ends as ever.
TEST_F(ModemTlsTest, KeysTypedAsTheBoardHangsUpEndTheCallAndNothingElse) {
  WriteWholeFile(driver.dir() + "/harbelin.tls_hosts", Name() + " " + front->Fingerprint());
  ASSERT_TRUE(Dial(front->Target(), "CONNECT 2400\r\n"));
  ASSERT_TRUE(board.WaitConnections(1));
  board.Drop();
  ASSERT_TRUE(board.WaitDisconnected());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // close_notify, then the end
  const std::string keys = "typed late";
  EXPECT_EQ(driver.modem().Send(reinterpret_cast<const uint8_t*>(keys.data()), keys.size()),
            keys.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the front's reset comes back
  EXPECT_TRUE(driver.DteEndsWith("\r\nNO CARRIER\r\n", kDeadlineMs)) << dte;
  EXPECT_FALSE(driver.modem().Carrier());
}

// A board that answers in plain text, or not at all, ends the dial: with why, or at S7.
TEST_F(ModemTlsTest, ABoardThatSpeaksNoTlsEndsTheDial) {
  TestBoard plain(TestBoard::Telnet::kNone);
  ASSERT_TRUE(driver.Type("ATS7=1\r"));
  ASSERT_TRUE(driver.DteEndsWith("OK\r\n"));
  ASSERT_TRUE(Dial("telnets:127.0.0.1:" + std::to_string(plain.port()), "NO CARRIER\r\n"));
  EXPECT_FALSE(Contains(dte, "CONNECT")) << dte;
  EXPECT_EQ(plain.Connections(), 1);

  ASSERT_TRUE(driver.Type("ATS7=30\r"));
  ASSERT_TRUE(driver.DteEndsWith("OK\r\n"));
  dte.clear();
  ASSERT_TRUE(driver.Type("ATDT telnets:127.0.0.1:" + std::to_string(plain.port()) + "\r"));
  ASSERT_TRUE(plain.WaitConnections(2));
  plain.Send("Welcome, caller\r\n");
  ASSERT_TRUE(driver.DteEndsWith("NO CARRIER\r\n", kDeadlineMs)) << dte;
  EXPECT_TRUE(Contains(dte, "\r\nTLS: ")) << dte;
  EXPECT_TRUE(asked.empty());
}

class AuthoritySignedTest : public ModemTlsTest {
 protected:
  AuthoritySignedTest() { signer = TestTlsFront::Signer::kAuthority; }
  void SetUp() override {
    ModemTlsTest::SetUp();
    if (front) setenv("SSL_CERT_FILE", front->AuthorityFile().c_str(), 1);
  }
  ~AuthoritySignedTest() override { unsetenv("SSL_CERT_FILE"); }
};

// A certificate that an authority vouches for is good for the name it was made for, which the
// call sends (SNI), and asks nothing; at an address or a name it does not name it is put to the
// user.
TEST_F(AuthoritySignedTest, AVerifiedCertificateIsSilentOnlyForItsOwnName) {
  ASSERT_TRUE(Dial(front->Target("localhost"), "CONNECT 2400\r\n"));
  EXPECT_TRUE(asked.empty());
  ASSERT_TRUE(board.WaitConnections(1));  // the front's handshake is done
  EXPECT_EQ(front->ServerName(), "localhost");
  EXPECT_EQ(TlsHosts(), "");
  board.Drop();
  ASSERT_TRUE(driver.DteEndsWith("NO CARRIER\r\n", kDeadlineMs)) << dte;

  ASSERT_TRUE(Dial(front->Target(), "was not accepted.\r\n\r\nNO CARRIER\r\n"));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].lines, FirstCallLines("IP address mismatch"));

  front->NewCertificate("board.example.org");
  ASSERT_TRUE(Dial(front->Target("localhost"), "was not accepted.\r\n\r\nNO CARRIER\r\n"));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].lines[1], "Its certificate does not verify: hostname mismatch.");
}

}  // namespace
}  // namespace harbelin
