#include "messages/message_card.h"

#include <gtest/gtest.h>

#include "messages/borders.h"
#include "messages/quotes.h"
#include "messages_fixture.h"
#include "platform/console/console.h"
#include "support/test_line.h"

namespace harbelin {
namespace {

// The memory console's clock stands at 7 May 1993, 9:05:03: DateString "05/07/93" and
// TimeString " 9:05:03", so the date text is "Sent on 05/07/93  at  9:05:03" (29 characters).
const std::string kSent = "Sent on 05/07/93  at  9:05:03";
const std::string kShade = "\xB1\xB1";

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

// The bottom edge of the usual border: LL (3) and 18 B make 21, the date text 29 more, and B is
// added until there are 67 (17 of them), then LR.
std::string BottomEdge() {
  return "+==" + std::string(18, '=') + kSent + std::string(17, '=') + "==+";
}

class MessageCardTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    CurrentBorder = BorderRecord{};
    WriteWholeFile("BORDERS.DAT", kUsualBorder);
  }
  // Runs the sender with the keys given and returns what the board received.
  std::string Send(const std::string& keys) {
    console.Type(keys);
    SendCard();
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(WindowDepth(), 0);
    return Received();
  }
  // The border question: PgDn shows border 1, Enter takes it.
  const std::string border1_ = Ext(scan::kPgDn) + "\r";
};

TEST_F(MessageCardTest, APlainCardIsFramedWithTheTopStringAndTheDate) {
  WriteWholeFile("fsea.dat", "Hello board\r\n\r\nSecond line\r\n");
  const std::string expected =
      // Top edge: UL, T x24, the top string (">Vosslett v5.0<" is 15 characters, so no T is
      // added to it), T x25, UR, CR.
      "+--" + std::string(24, '-') + ">Vosslett v5.0<" + std::string(25, '-') + "--+\r" +
      // Each line: L, the text padded with blanks to 64, R, CR; no colour codes, no shadow.
      "|  Hello board" + Blanks(64 - 11) + "  |\r" +  //
      "|  " + Blanks(64) + "  |\r" +                  // the empty line between
      "|  Second line" + Blanks(64 - 11) + "  |\r" +  //
      BottomEdge() + "\r";
  EXPECT_EQ(Send("a"
                 "n"
                 "n" +
                 border1_),
            expected);
  EXPECT_EQ(Config().QuoteBorders, 1);
  EXPECT_EQ(CurrentBorder.LeftSide, "|  ");

  // The sender's screen: its title centred on row 3 in white on blue, the questions from
  // column 1, row 5 of the full-screen window, each answer echoed in upper case.
  const Screen& colour_question = console.shown[2];
  EXPECT_EQ(KeyWatchConsole::Text(colour_question, 3, 26, 53), "Vosslett 5.0 Message Sender ");
  EXPECT_EQ(colour_question.Get(26, 3).attr, 0x1F);
  EXPECT_EQ(KeyWatchConsole::Text(colour_question, 6, 2, 29), "Send which position (A-Z)? A");
  EXPECT_EQ(KeyWatchConsole::Text(colour_question, 7, 2, 16), "Shadow (y/N): N");
  EXPECT_EQ(KeyWatchConsole::Text(colour_question, 8, 2, 14), "Color (y/N): ");
}

TEST_F(MessageCardTest, ShadowColourAndClearingFirst) {
  WriteWholeFile("FSEB.DAT", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n");
  Config().TopString = "Hello";
  // Form feed and CR clear the board's screen first. The top string of 5 characters is filled
  // with 10 T to 15.
  std::string expected =
      "\x0C\r"
      "+--" +
      std::string(24, '-') + "Hello" + std::string(10, '-') + std::string(25, '-') + "--+\r";
  // Line n gets ESC [ (n mod 7) + 31 m: 32 green for line 1 up to 37 for line 6, 31 red for
  // line 7, 32 again for line 8. Then L, the text, R and two shade characters.
  const char* codes[] = {"32", "33", "34", "35", "36", "37", "31", "32"};
  for (int n = 1; n <= 8; ++n) {
    expected += "\x1b[" + std::string(codes[n - 1]) + "m" + "|  " + std::to_string(n) + Blanks(63) +
                "  |" + kShade + "\r";
  }
  // The bottom edge, in the colour of the last line, with the shadow; then the shadow line in
  // cyan: two blanks and 70 shade characters; then the colours are reset.
  expected += BottomEdge() + kShade + "\r" + "\x1b[36m" + "  " + std::string(70, '\xB1') + "\r" +
              "\x1b[0m\r";
  EXPECT_EQ(Send("b"
                 "y"
                 "Y"
                 "y" +
                 border1_),
            expected);
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[3], 9, 2, 28), "Clear screen first? (y/N): ");
}

TEST_F(MessageCardTest, ShadowWithoutColourSendsNoEscapeAtAll) {
  // An empty slot (composed with nothing typed): the two edges only. With UseTopString off the
  // top edge is T x64 between the corners, and the setting keeps its text.
  WriteWholeFile("FSEC.DAT", "");
  Config().UseTopString = false;
  const std::string expected = "+--" + std::string(64, '-') + "--+\r" + BottomEdge() + kShade +
                               "\r" + "  " + std::string(70, '\xB1') + "\r";
  EXPECT_EQ(Send("c"
                 "y"
                 "n" +
                 border1_),
            expected);
  EXPECT_EQ(Config().TopString, ">Vosslett v5.0<");
}

TEST_F(MessageCardTest, ColourWithoutShadowAndLinesOfEveryLength) {
  // A 59-character line (the composer's widest) is padded with 5 blanks; a 70-character line
  // from another editor is sent whole and pushes the right side out. "Clear screen first?" is
  // answered with Enter: not Y, so nothing is cleared.
  const std::string wide(59, 'w'), wider(70, 'x');
  WriteWholeFile("FSED.DAT", wide + "\r\n" + wider + "\r\n");
  const std::string expected = "+--" + std::string(24, '-') + ">Vosslett v5.0<" +
                               std::string(25, '-') + "--+\r" + "\x1b[32m" + "|  " + wide +
                               Blanks(5) + "  |\r" + "\x1b[33m" + "|  " + wider + "  |\r" +
                               BottomEdge() + "\r" + "\x1b[0m\r";
  EXPECT_EQ(Send("d"
                 "n"
                 "y"
                 "\r" +
                 border1_),
            expected);
}

TEST_F(MessageCardTest, EmptyTopAndBottomPiecesAreFilledWithBlanks) {
  // "No border." with no border loaded in this run: every piece is empty. The top edge is
  // then 24 blanks, the top string and 25 blanks; the bottom edge 18 blanks, the date text and
  // blanks up to 67. The card is still sent, and whole.
  WriteWholeFile("FSEE.DAT", "text\r\n");
  const std::string expected = Blanks(24) + ">Vosslett v5.0<" + Blanks(25) + "\r" + "text" +
                               Blanks(60) + "\r" + Blanks(18) + kSent + Blanks(20) + "\r";
  EXPECT_EQ(Send("e"
                 "n"
                 "n"
                 "\r"),
            expected);
  EXPECT_EQ(Config().QuoteBorders, 0);
}

TEST_F(MessageCardTest, NothingIsSentForAMissingSlotOrEscAtAQuestion) {
  WriteWholeFile("FSEA.DAT", "Hello\r\n");
  struct Case {
    std::string keys;
    size_t key_waits;  // the border box would add one
  };
  const Case cases[] = {
      {"z", 1},     // no slot Z: silently back, no question asked
      {"\x1b", 1},  // Esc at the slot question
      {"a"
       "\x1b",
       2},  // Esc at "Shadow (y/N): "
      {"a"
       "n"
       "\x1b",
       3},  // Esc at "Color (y/N): "
      {"a"
       "n"
       "y"
       "\x1b",
       4},
  };
  for (const Case& c : cases) {
    console.shown.clear();
    EXPECT_EQ(Send(c.keys), "") << c.keys;
    EXPECT_EQ(console.shown.size(), c.key_waits) << c.keys;
  }
}

TEST_F(MessageCardTest, OffLineTheSenderSaysSoAndSendsNothing) {
  WriteWholeFile("FSEA.DAT", "Hello\r\n");
  board->Drop();
  ASSERT_TRUE(WaitUntil([] { return !com_carrier(); }));
  console.Type(" ");
  SendCard();
  EXPECT_EQ(console.PendingKeys(), 0u);
  ASSERT_EQ(console.shown.size(), 1u);
  EXPECT_NE(KeyWatchConsole::Text(console.shown[0], 11).find("No Vosslett is sent while off-line."),
            std::string::npos);
  EXPECT_EQ(com_tx_count(), 0);
}

// A serial line whose cable carries no carrier detect (three wires) has a board on it all the
// same: cards and quotes go whatever carrier detect says. Only a line that knows no call is up
// (the built-in modem in command mode) refuses them, with the box that says so.
TEST_F(MessagesTest, CardsAndQuotesGoOnASerialLineWithoutCarrierAndNotWhereNoCallIsUp) {
  auto device = std::make_unique<TestLine>();
  TestLine& line = *device;
  ComTestUart uart = com_attach_uart(2, std::move(device));
  uint16_t result = 0;
  ASSERT_EQ(com_install(2, result), 0);
  console.on_wait = [&] { uart.Pump(); };
  WriteWholeFile("BORDERS.DAT", kUsualBorder);
  WriteWholeFile("FSEA.DAT", "Hello\r\n");
  for (const bool no_call : {false, true}) {
    SCOPED_TRACE(no_call);
    line.no_call = no_call;
    uart.Pump();
    line.sent.clear();
    console.shown.clear();
    WriteWholeFile("quote.qqq", "Quoted\r\n");
    console.Type(no_call ? " " : "ann" + Ext(scan::kPgDn) + "\r");
    SendCard();
    console.Type(no_call ? "s " : "s");
    QuoteMenu();
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(WindowDepth(), 0);
    uart.Pump();
    EXPECT_EQ(line.sent.find("|  Hello ") != std::string::npos, !no_call) << line.sent;
    EXPECT_EQ(line.sent.find("Quoted") != std::string::npos, !no_call) << line.sent;
    EXPECT_EQ(std::filesystem::exists("quote.qqq"), no_call);  // a quote sent is gone
    if (no_call) {
      ASSERT_GE(console.shown.size(), 2u);
      EXPECT_NE(
          KeyWatchConsole::Text(console.shown[0], 11).find("No Vosslett is sent while off-line."),
          std::string::npos);
      EXPECT_NE(
          KeyWatchConsole::Text(console.shown.back(), 11).find("No quote is sent while off-line."),
          std::string::npos);
    }
  }
  console.on_wait = nullptr;
  com_deinstall();
  ResetComDriver();
  com_reset_ports();
}

class ComposeTest : public MessagesTest {
 protected:
  void Compose(const std::string& keys) {
    console.Type(keys);
    ComposeCard();
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(WindowDepth(), 0);
  }
};

TEST_F(ComposeTest, TheBoxIsWrittenToTheSlotReplacingWhatItHeld) {
  WriteWholeFile("fseq.dat", "an old card\r\n");
  Compose(
      "q"
      "New"
      "\r\r"
      "card" +
      Ext(scan::kF10));
  EXPECT_EQ(ReadWholeFile("fseq.dat"), "New\r\n\r\ncard\r\n");
  // The slot question in its box, then the heading over the box, which starts empty.
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 14, 26, 57),
            "  Save to which position (A-Z)? ");
  const Screen& editing = console.shown[1];
  EXPECT_EQ(KeyWatchConsole::Text(editing, 2, 10, 44), "Enter message, Press F10 when done.");
  EXPECT_EQ(editing.Get(10, 2).attr, 0x14);
  EXPECT_EQ(editing.Get(10, 3), (Cell{0xC9, 0x17}));
  EXPECT_EQ(KeyWatchConsole::Text(editing, 4, 11, 69), Blanks(59));
}

TEST_F(ComposeTest, EscOrAnArrowNeverDestroysAStoredCard) {
  WriteWholeFile("FSEH.DAT", "kept\r\n");
  // Esc at the slot question; the arrows (whose scan codes are H, K, M and P) pick no slot;
  // Esc in the box leaves the slot as it was.
  Compose("\x1b");
  Compose(Ext(scan::kUp) + Ext(scan::kLeft) + "\x1b");
  Compose(
      "h"
      "gone"
      "\x1b");
  EXPECT_EQ(ReadWholeFile("FSEH.DAT"), "kept\r\n");
}

TEST_F(ComposeTest, ASlotThatCannotBeWrittenIsNamedInABox) {
  std::filesystem::create_directory("FSEA.DAT");
  Compose(
      "a"
      "text" +
      Ext(scan::kF10) + " ");
  EXPECT_NE(KeyWatchConsole::Text(console.shown.back(), 11).find("Cannot write FSEA.DAT"),
            std::string::npos)
      << KeyWatchConsole::Text(console.shown.back(), 11);
}

TEST_F(ComposeTest, TheMenuComesBackAfterComposingAndDesigningAndEndsAfterASend) {
  // Compose slot A, design a border (N: not saved), then Send: off-line, so the sender's box
  // says so, and the menu ends.
  console.Type(
      "c"
      "a"
      "Hi" +
      Ext(scan::kF10) + "D" + std::string(8, '\r') + "n" + "s" + " ");
  MessageCardMenu();
  EXPECT_EQ(console.PendingKeys(), 0u);
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(ReadWholeFile("FSEA.DAT"), "Hi\r\n");
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 5, 5, 16), "\xD6[Vosslett]\xC4");
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 8, 6, 20), "Design a Border");
  // Esc ends it at once.
  console.Type("\x1b");
  MessageCardMenu();
  EXPECT_EQ(console.PendingKeys(), 0u);
}

}  // namespace
}  // namespace harbelin
