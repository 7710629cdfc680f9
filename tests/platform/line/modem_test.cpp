// The built-in modem's command side on its own: commands typed, what the modem answers, and what
// it asks of the line, with a clock the test moves.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/line/dial_target.h"
#include "platform/line/modem_commands.h"

namespace harbelin {
namespace {

// Drives ModemCommands with no socket and no real clock: commands go in as bytes, and the answers
// are compared to the letter. FakeCalls stands where the line would be and records the dials and
// hang-ups the modem asks for, while the tests report the line's side through CallConnected,
// CallFailed and CallEnded. The fixture's clock moves through Advance alone, so timeouts and guard
// times are checked to the millisecond. Output gathers until Take removes it, so anything left
// behind would show up in the next comparison. The last two tests parse dial targets and look up
// numbers without a modem.
struct FakeCalls : ModemCommands::Calls {
  std::vector<std::string> dialed;
  int hang_ups = 0;
  void Dial(const std::string& number) override { dialed.push_back(number); }
  void HangUp() override { ++hang_ups; }
};

class ModemCommandsTest : public ::testing::Test {
 protected:
  // Sends text as the program would and returns what the modem answered.
  std::string Type(std::string_view text) {
    // While the modem is on line the bytes end up in to_line; in command mode they are read as
    // commands and answered through Output.
    modem.FromDte(reinterpret_cast<const uint8_t*>(text.data()), text.size(), now, &to_line);
    return Take();
  }
  std::string Take() {
    std::string out = modem.Output();
    modem.Output().clear();
    return out;
  }
  // Moves the clock first and then ticks, so a limit of 5000 ms fires when the steps add up to
  // exactly 5000.
  std::string Advance(int ms) {
    now += ms;
    modem.Tick(now);
    return Take();
  }
  // Dials, connects and leaves the modem on line with the guard time passed.
  void GoOnLine() {
    Type("ATDT bbs.example.org\r");
    modem.CallConnected(now);
    Take();
    // S12 counts fiftieths of a second, so its factory value of 50 makes a guard time of 1000 ms.
    // Without this silence a following +++ would not count as an escape.
    Advance(1000);
  }

  FakeCalls calls;
  // Members are built in the order they are declared, so calls must stay above the modem that is
  // given it.
  ModemCommands modem{calls};
  int64_t now = 1'000'000;
  std::string to_line;
};

const std::string kOk = "\r\nOK\r\n";
const std::string kError = "\r\nERROR\r\n";
const std::string kNoCarrier = "\r\nNO CARRIER\r\n";

TEST_F(ModemCommandsTest, CommandsAndTheirAnswers) {
  Type("ATE0\r");
  struct Case {
    std::string typed, answer;
  };
  // The cases share one modem and run in order, so a register set in one keeps its value in the
  // next. Several commands on a line give one final result: ATS12?S2? prints two values and a
  // single OK. The last two cases mark the length limit, which does not count the AT: kMaxLine
  // characters after it pass, one more is an error.
  const Case cases[] = {
      {"AT\r", kOk},
      {"at\r", kOk},
      {"noise before AT\r", kOk},
      {"ATS7?\r", "\r\n050\r\n" + kOk},
      {"ATS7=30S7?\r", "\r\n030\r\n" + kOk},
      {"ATS7=256\r", kError},
      {"ATS300=1\r", kError},
      {"ATS12?S2?\r", "\r\n050\r\n\r\n043\r\n" + kOk},
      {"ATX5\r", kError},
      {"ATE2\r", kError},
      {"AT&D4\r", kError},
      {"AT&C2\r", kError},
      {"ATM1L2J7&K3\\N3%C0+MS=V34;B0\r", kOk},  // what the modem does not know, it takes
      {"AT H0\r", kOk},
      {"ATH1\r", kOk},
      {"ATH2\r", kError},
      {"ATI0\r", "\r\nHarbelin internet modem\r\n" + kOk},
      {"ATI2\r", kOk},
      {"ATI3\r", "\r\nDTE speed 2400\r\n" + kOk},
      {"ATO\r", kNoCarrier},  // no call to go back to
      {"ATA\r", kNoCarrier},  // no call ever comes in
      {"ATD\r", kNoCarrier},  // nothing dialled
      {"ATDT  ;\r", kNoCarrier},
      {"AT" + std::string(ModemCommands::kMaxLine + 1, 'M') + "\r", kError},
      {"AT" + std::string(ModemCommands::kMaxLine, 'M') + "\r", kOk},
  };
  for (const Case& c : cases) EXPECT_EQ(Type(c.typed), c.answer) << c.typed;
  // The dial commands without a number were answered by the modem itself and never reached Calls.
  EXPECT_TRUE(calls.dialed.empty());
}

TEST_F(ModemCommandsTest, TheDefaultInitStringSetsEverythingItNames) {
  // Echo is on from the start, so the answer begins with the typed line and its carriage return,
  // in the case it was typed.
  EXPECT_EQ(Type("ate1q0v1x3s0=0s11=55m1\r"), "ate1q0v1x3s0=0s11=55m1\r" + kOk);
  EXPECT_EQ(modem.Register(11), 55);
  const std::string settings = Type("AT&V\r");
  EXPECT_NE(settings.find("\r\nACTIVE PROFILE:\r\nE1 Q0 V1 X3 &C1 &D2\r\n"), std::string::npos)
      << settings;
  EXPECT_NE(settings.find("S00:000 S01:000 S02:043 S03:013 S04:010 S05:008 S06:002 S07:050\r\n"
                          "S08:002 S09:006 S10:014 S11:055 S12:050\r\n"),
            std::string::npos)
      << settings;
  // Commands run from left to right, so &F overwrites the 9 just put in S7, as well as the 55 left
  // in S11.
  Type("ATS7=9&F\r");  // factory settings
  EXPECT_EQ(modem.Register(11), 95);
  EXPECT_EQ(modem.Register(7), 50);
}

TEST_F(ModemCommandsTest, NumericQuietAndEcho) {
  // The new setting already governs the result of its own line: a bare digit and a carriage
  // return, without the line feeds of the verbal form.
  EXPECT_EQ(Type("ATV0\r"), "ATV0\r0\r");
  EXPECT_EQ(Type("ATX9\r"), "ATX9\r4\r");
  EXPECT_EQ(Type("ATS0?\r"), "ATS0?\r000\r\n0\r");
  EXPECT_EQ(Type("ATE0Q1\r"), "ATE0Q1\r");  // echo off and quiet at once: nothing more
  EXPECT_EQ(Type("ATS0?\r"), "000\r\n");    // information text is no result, so Q1 keeps it
  EXPECT_EQ(Type("ATQ0V1\r"), kOk);
  // The line itself is not echoed, because echo was still off while it was being typed.
  EXPECT_EQ(Type("ATE1\r"), kOk);
  // Backspace takes back the last character, and the echo rubs it out.
  EXPECT_EQ(Type("ATS7=4\b9\r"), "ATS7=4\b \b9\r" + kOk);
  // A 9 and not 49 shows that the backspace changed the stored line as well as the screen.
  EXPECT_EQ(modem.Register(7), 9);
  EXPECT_EQ(Type("A/"), "A/" + kOk);  // repeats the line at once, without a carriage return
  Type("ATS7?\r");
  EXPECT_EQ(Type("A/"), "A/\r\n009\r\n" + kOk);
}

TEST_F(ModemCommandsTest, DialTakesTheRestOfTheLine) {
  Type("ATE0\r");
  const std::string_view lines[] = {"ATDT bbs.example.org:2323\r", "atdtbbs.example.org:2323\r",
                                    "ATDPbbs.example.org:2323;\r", "ATD bbs.example.org:2323\r",
                                    "ATX4DT  bbs.example.org:2323  \r"};
  for (std::string_view typed : lines) {
    calls.dialed.clear();
    EXPECT_EQ(Type(typed), "") << typed;
    ASSERT_EQ(calls.dialed.size(), 1u) << typed;
    EXPECT_EQ(calls.dialed[0], "bbs.example.org:2323") << typed;
    EXPECT_TRUE(modem.Dialing());
    modem.CallFailed(CallFailure::kFailed, now);
    EXPECT_EQ(Advance(1000), kNoCarrier);
  }
  Type("ATDL\r");  // the last number again
  EXPECT_EQ(calls.dialed.back(), "bbs.example.org:2323");
}

TEST_F(ModemCommandsTest, ConnectNamesTheDteSpeed) {
  Type("ATE0\r");
  struct Case {
    std::string_view settings;
    uint32_t bps;
    std::string_view connect;
  };
  const Case cases[] = {
      {"ATV1X4\r", 2400, "\r\nCONNECT 2400\r\n"},
      {"ATV1X1\r", 19200, "\r\nCONNECT 19200\r\n"},
      {"ATV1X0\r", 9600, "\r\nCONNECT\r\n"},
      {"ATV0X4\r", 300, "1\r"},
      {"ATV0X4\r", 1200, "5\r"},
      {"ATV0X4\r", 2400, "10\r"},
      {"ATV0X4\r", 9600, "12\r"},
      {"ATV0X4\r", 14400, "15\r"},
      {"ATV0X4\r", 115200, "19\r"},
      {"ATV0X4\r", 31250, "1\r"},
      {"ATV0X0\r", 9600, "1\r"},
  };
  // The speed reported is the one set with SetDteSpeed. X0 leaves it out, so 9600 gives a plain
  // CONNECT or 1, where X4 with V0 gives 12. A speed without a number of its own, such as 31250,
  // also falls back to 1.
  for (const Case& c : cases) {
    Type(c.settings);
    modem.SetDteSpeed(c.bps);
    Type("ATDT host\r");
    modem.CallConnected(now);
    EXPECT_EQ(Take(), c.connect) << c.settings << c.bps;
    EXPECT_TRUE(modem.OnLine());
    EXPECT_TRUE(modem.Carrier());
    // Ends the call so that the next settings are read as commands rather than sent down the line;
    // the Take below drops the NO CARRIER this causes.
    modem.CallEnded();
    EXPECT_FALSE(modem.Carrier());
    Take();
  }
}

TEST_F(ModemCommandsTest, FailedCallsReportAsTheResultSetAllows) {
  Type("ATE0\r");
  struct Case {
    std::string_view level;
    CallFailure why;
    std::string_view result;
  };
  const Case cases[] = {
      {"ATV1X4\r", CallFailure::kRefused, "\r\nBUSY\r\n"},
      {"ATV1X3\r", CallFailure::kRefused, "\r\nBUSY\r\n"},
      {"ATV1X1\r", CallFailure::kRefused, "\r\nNO CARRIER\r\n"},
      {"ATV1X4\r", CallFailure::kTimedOut, "\r\nNO CARRIER\r\n"},
      {"ATV1X0\r", CallFailure::kTimedOut, "\r\nNO CARRIER\r\n"},
      {"ATV1X4\r", CallFailure::kNoRoute, "\r\nNO CARRIER\r\n"},
      {"ATV1X2\r", CallFailure::kNoRoute, "\r\nNO CARRIER\r\n"},
      {"ATV1X4\r", CallFailure::kFailed, "\r\nNO CARRIER\r\n"},
      {"ATV0X4\r", CallFailure::kRefused, "7\r"},
      {"ATV0X4\r", CallFailure::kTimedOut, "3\r"},
      {"ATV0X4\r", CallFailure::kNoRoute, "3\r"},
      {"ATV0X4\r", CallFailure::kFailed, "3\r"},
  };
  for (const Case& c : cases) {
    Type(c.level);
    Type("ATDT host\r");
    Advance(2000);
    modem.CallFailed(c.why, now);
    EXPECT_EQ(Take(), c.result) << c.level;
    EXPECT_FALSE(modem.Carrier());
  }
  modem.CallFailed(CallFailure::kRefused, now);  // no dial in progress: nothing to say
  EXPECT_EQ(Take(), "");
}

// A host that refuses at once is BUSY only a second after the dial, as on a telephone line, so
// that a redialer without a pause calls it once a second; the wait is a timer, and a character
// or DTR dropped still ends the dial at once.
TEST_F(ModemCommandsTest, AFailedCallIsSaidASecondAfterItsDialAtTheEarliest) {
  Type("ATE0\r");
  modem.SetDtr(true);
  Type("ATDT host\r");
  Advance(10);
  modem.CallFailed(CallFailure::kRefused, now);
  EXPECT_EQ(Take(), "");
  EXPECT_TRUE(modem.Dialing());
  EXPECT_EQ(modem.TimeoutMs(now), 990);
  modem.CallConnected(now);  // the call has failed: nothing connects it
  EXPECT_EQ(Advance(989), "");
  EXPECT_EQ(Advance(1), "\r\nBUSY\r\n");
  EXPECT_FALSE(modem.Dialing());
  EXPECT_FALSE(modem.Carrier());
  EXPECT_EQ(modem.TimeoutMs(now), -1);

  Type("ATDT host\r");
  Advance(1500);
  modem.CallFailed(CallFailure::kFailed, now);  // later than a second: said at once
  EXPECT_EQ(Take(), kNoCarrier);

  Type("ATDT host\r");
  modem.CallFailed(CallFailure::kRefused, now);
  EXPECT_EQ(Type("x"), kNoCarrier);
  EXPECT_EQ(Advance(1000), "");  // said once
  Type("ATDT host\r");
  modem.CallConnected(now);  // the next dial connects as ever
  EXPECT_EQ(Take(), "\r\nCONNECT 2400\r\n");
  modem.CallEnded();
  Take();

  Type("ATDT host\r");
  modem.CallFailed(CallFailure::kRefused, now);
  modem.SetDtr(false);
  EXPECT_EQ(Take(), kNoCarrier);
  EXPECT_EQ(Advance(1000), "");
  modem.SetDtr(true);
  EXPECT_EQ(Type("AT\r"), kOk);
}

TEST_F(ModemCommandsTest, DialTimesOutAfterS7Seconds) {
  // S7 is set earlier on the same line as the dial, so it already applies to this call: 5 seconds,
  // or 5000 ms.
  Type("ATE0S7=5DT host\r");
  EXPECT_EQ(modem.TimeoutMs(now), 5000);
  EXPECT_EQ(Advance(4999), "");
  EXPECT_EQ(Advance(1), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(calls.hang_ups, 1);
  // Once the dial is over no timer is running, and -1 tells the poll loop to wait without a limit.
  EXPECT_EQ(modem.TimeoutMs(now), -1);
}

TEST_F(ModemCommandsTest, AKeyAbandonsTheDialButALineFeedDoesNot) {
  Type("ATE0\r");
  // A program that ends its lines with CR LF sends the line feed after the dial has begun, so it
  // must not count as a key.
  EXPECT_EQ(Type("ATDT host\r\n"), "");
  EXPECT_TRUE(modem.Dialing());
  EXPECT_EQ(Type("x"), kNoCarrier);
  EXPECT_EQ(calls.hang_ups, 1);
  modem.CallConnected(now);  // too late: the call was given up
  EXPECT_EQ(Take(), "");
  EXPECT_FALSE(modem.Carrier());
}

TEST_F(ModemCommandsTest, EscapeWithGuardTimesThenBackOnLineAndHangUp) {
  Type("ATE0\r");
  GoOnLine();
  EXPECT_EQ(Type("+++"), "");
  EXPECT_EQ(to_line, "+++");  // the escape goes to the line, as on a real modem
  // What is left of the silence that must follow the third plus; the poll loop has to wake by then
  // to send the OK.
  EXPECT_EQ(modem.TimeoutMs(now), 1000);
  EXPECT_EQ(Advance(999), "");
  EXPECT_EQ(Advance(1), kOk);
  EXPECT_FALSE(modem.OnLine());
  EXPECT_TRUE(modem.Carrier());  // the call is held
  EXPECT_EQ(Type("ATO\r"), "\r\nCONNECT 2400\r\n");
  EXPECT_TRUE(modem.OnLine());
  to_line.clear();
  Type("typed");
  EXPECT_EQ(to_line, "typed");
  // The bytes just typed started the silence anew, so a full guard time must pass before the next
  // escape.
  Advance(1000);
  Type("+++");
  Advance(1000);
  // A hang-up the program asked for is answered with OK, not with NO CARRIER.
  EXPECT_EQ(Type("ATH0\r"), kOk);
  EXPECT_EQ(calls.hang_ups, 1);
  EXPECT_FALSE(modem.Carrier());
}

TEST_F(ModemCommandsTest, EscapeNeedsSilenceOnBothSidesAndExactlyThreePluses) {
  Type("ATE0\r");
  struct Step {
    int wait_ms;
    std::string_view typed;
  };
  const std::vector<std::vector<Step>> not_escapes = {
      {{0, "x+++"}},                         // no silence before
      {{0, "+++"}, {500, "x"}},              // a byte within the guard time after
      {{0, "++++"}},                         // four
      {{0, "+"}, {1000, "+"}, {1000, "+"}},  // too slow: each plus starts anew
  };
  for (const std::vector<Step>& steps : not_escapes) {
    GoOnLine();
    std::string seen;
    for (const Step& s : steps) seen += Advance(s.wait_ms) + Type(s.typed);
    // Three times the guard time, so an escape wrongly recognised would have sent its OK by now.
    seen += Advance(3000);
    EXPECT_EQ(seen, "");
    EXPECT_TRUE(modem.OnLine());
    // Without this the modem would still be on line, and the next round's ATDT would go out as
    // data.
    modem.CallEnded();
    Take();
  }
  // A guard time of 200 ms (S12=10) and another escape character (S2).
  Type("ATS12=10S2=45\r");
  GoOnLine();
  Type("+++");
  // The old character is plain data now. This wait also serves as the silence needed before the
  // new escape.
  EXPECT_EQ(Advance(1000), "");
  // S2 holds a character code, and 45 is the minus sign.
  Type("---");
  EXPECT_EQ(Advance(199), "");
  EXPECT_EQ(Advance(1), kOk);
  // S2 above 127 turns the escape off.
  Type("ATS2=200O\r");
  Take();
  Advance(1000);
  // These are the very characters S2 names, so the silence that follows would complete an escape
  // if 200 were allowed.
  Type(std::string(3, static_cast<char>(200)));
  EXPECT_EQ(Advance(3000), "");
  EXPECT_TRUE(modem.OnLine());
}

TEST_F(ModemCommandsTest, DroppingDtrFollowsAmpersandD) {
  Type("ATE0\r");
  // The modem acts when DTR falls, so it has to be up first.
  modem.SetDtr(true);
  GoOnLine();
  modem.SetDtr(false);  // &D2, the factory setting: hang up
  EXPECT_EQ(Take(), kNoCarrier);
  EXPECT_EQ(calls.hang_ups, 1);
  EXPECT_FALSE(modem.Carrier());
  modem.SetDtr(false);  // no edge, nothing more
  modem.SetDtr(true);
  EXPECT_EQ(Take(), "");

  Type("AT&D1\r");
  GoOnLine();
  modem.SetDtr(false);  // &D1: back to command mode, call held
  EXPECT_EQ(Take(), kOk);
  EXPECT_TRUE(modem.Carrier());
  EXPECT_FALSE(modem.OnLine());
  modem.SetDtr(true);
  Type("ATO\r");

  Advance(1000);
  Type("+++");
  Advance(1000);
  // Sets &D0 and goes back on line in one command line, so the call is active when DTR falls.
  Type("AT&D0O\r");
  Take();
  modem.SetDtr(false);  // &D0: ignored
  EXPECT_EQ(Take(), "");
  EXPECT_TRUE(modem.OnLine());
  modem.SetDtr(true);

  Advance(1000);
  Type("+++");
  Advance(1000);
  Type("AT&D3V0O\r");
  Take();
  modem.SetDtr(false);  // &D3: hang up and reset
  // The hang-up is reported before the reset takes effect, hence still as a number; the next
  // answer is verbal.
  EXPECT_EQ(Take(), "3\r");
  EXPECT_EQ(Type("AT\r"), "AT\r" + kOk);  // factory settings again: echo on, verbal
}

TEST_F(ModemCommandsTest, CarrierFollowsTheCallUnlessAmpersandC0) {
  Type("ATE0\r");
  EXPECT_FALSE(modem.Carrier());
  GoOnLine();
  modem.CallEnded();
  EXPECT_EQ(Take(), kNoCarrier);
  EXPECT_FALSE(modem.Carrier());
  EXPECT_EQ(Type("AT\r"), kOk);  // commands work again
  Type("AT&C0\r");
  // With &C0 carrier reads as present though no call is up; the ATZ below brings back the factory
  // &C1.
  EXPECT_TRUE(modem.Carrier());
  Type("ATZ\r");
  EXPECT_FALSE(modem.Carrier());
}

TEST_F(ModemCommandsTest, ResetHangsUpAHeldCall) {
  Type("ATE0V0\r");
  GoOnLine();
  Type("+++");
  Advance(1000);
  EXPECT_EQ(Take(), "");
  // Here the reset comes before the result, so OK is already in words although V0 was set.
  EXPECT_EQ(Type("ATZ\r"), kOk);  // verbal again after the reset
  EXPECT_EQ(calls.hang_ups, 1);
  EXPECT_FALSE(modem.Carrier());
}

TEST(DialTarget, ParsesHostsPortsRawSshRloginAndTlsTargets) {
  constexpr DialKind kTelnet = DialKind::kTelnet, kRaw = DialKind::kRaw, kSsh = DialKind::kSsh,
                     kRlogin = DialKind::kRlogin, kTelnets = DialKind::kTelnets;
  struct Case {
    std::string_view text;
    std::optional<DialTarget> target;
  };
  const Case cases[] = {
      {"bbs.example.org", DialTarget{"bbs.example.org", "23", kTelnet, ""}},
      {" bbs.example.org:2323 ", DialTarget{"bbs.example.org", "2323", kTelnet, ""}},
      {"RAW:bbs.example.org:6400", DialTarget{"bbs.example.org", "6400", kRaw, ""}},
      {"[::1]:2323", DialTarget{"::1", "2323", kTelnet, ""}},
      {"[::1]", DialTarget{"::1", "23", kTelnet, ""}},
      {"127.0.0.1:23", DialTarget{"127.0.0.1", "23", kTelnet, ""}},
      {"ssh:bbs.example.org", DialTarget{"bbs.example.org", "", kSsh, ""}},
      {"SSH:guest@bbs.example.org:2222", DialTarget{"bbs.example.org", "2222", kSsh, "guest"}},
      {"ssh:new.user_1@[::1]:22", DialTarget{"::1", "22", kSsh, "new.user_1"}},
      {"rlogin:bbs.example.org", DialTarget{"bbs.example.org", "513", kRlogin, ""}},
      {"RLOGIN:bob@bbs.example.org:2513", DialTarget{"bbs.example.org", "2513", kRlogin, "bob"}},
      {"rlogin:a b@bbs.example.org", std::nullopt},
      {"telnets:bbs.example.org", DialTarget{"bbs.example.org", "992", kTelnets, ""}},
      {"TELNETS:[::1]:2992", DialTarget{"::1", "2992", kTelnets, ""}},
      {"telnets:guest@bbs.example.org", std::nullopt},
      {"ssh:@bbs.example.org", std::nullopt},
      {"ssh:a b@bbs.example.org", std::nullopt},
      {"ssh:a@b@bbs.example.org", std::nullopt},
      {"ssh:", std::nullopt},
      {"raw:bbs.example.org", std::nullopt},  // plain TCP has no port to assume
      {"bbs.example.org:0", std::nullopt},
      {"bbs.example.org:65536", std::nullopt},
      {"bbs.example.org:", std::nullopt},
      {"bbs;rm -rf .", std::nullopt},
      {"$(reboot)", std::nullopt},
      {"", std::nullopt},
      {"[::1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDialTarget(c.text), c.target) << c.text;
}

TEST(DialTarget, NumbersAreLookedUpByTheirDigits) {
  EXPECT_TRUE(IsPhoneNumber("555-1234"));
  EXPECT_TRUE(IsPhoneNumber("1 (800) 555.1212"));
  EXPECT_TRUE(IsPhoneNumber("*70,5551234"));
  // Dots alone do not decide: 555.1212 passes above as part of a number, but a dotted IPv4 address
  // must be dialled as a host.
  EXPECT_FALSE(IsPhoneNumber("127.0.0.1"));
  EXPECT_FALSE(IsPhoneNumber("bbs.example.org"));
  // Punctuation without a digit is no number.
  EXPECT_FALSE(IsPhoneNumber("--"));

  // The sample mixes both line endings, two comment styles, a blank line and an entry without a
  // host; none of them may hide the good entries.
  const std::string_view hosts =
      "# number host\n"
      "555-1234 first.example.org\r\n"
      "\n"
      "; an old one\n"
      "1 (800) 555-1212   raw:second.example.org:6400\n"
      "broken-line-without-host\n";
  EXPECT_EQ(FindInHosts("5551234", hosts), "first.example.org");
  // The part up to the comma is left out of the comparison: with it the digits would be 705551234
  // and match nothing.
  EXPECT_EQ(FindInHosts("*70,555 1234", hosts), "first.example.org");
  EXPECT_EQ(FindInHosts("18005551212", hosts), "raw:second.example.org:6400");
  EXPECT_EQ(FindInHosts("5551235", hosts), std::nullopt);
  // The word stands in a comment line, which must not be taken for an entry.
  EXPECT_EQ(FindInHosts("number", hosts), std::nullopt);
}

}  // namespace
}  // namespace harbelin
