#include "platform/line/telnet_link.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_queue.h"

namespace harbelin {
namespace {

std::string Text(const ByteQueue& queue) {
  return {reinterpret_cast<const char*>(queue.data()), queue.size()};
}

void Receive(TelnetLink& link, std::string_view bytes, ByteQueue& to_dte) {
  link.FromBoard(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), to_dte);
}

// The link never agrees to compression (COMPRESS2). A board that starts it anyway must not
// have its stream inflated: 121 bytes of zlib would become 100,000 bytes of data, past every
// bound the modem keeps on the rule that decoding never makes data longer.
TEST(TelnetLinkTest, CompressionThatWasNeverAgreedIsNotInflated) {
  ByteQueue to_board, to_dte;
  TelnetLink link(TelnetLink::Framing::kTelnet, 25, to_board);
  // IAC SB COMPRESS2 IAC SE, then zlib's compression of 100,000 letters A.
  const std::string start = "\xFF\xFA\x56\xFF\xF0";
  const std::string deflated(
      "\x78\x9C\xED\xC1\x31\x01\x00\x00\x00\xC2\xA0\x6C\xEB\x5F\xCA\x1A\x1E\x40\x01\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\xAF\x06\xE2\x0C\x34\x6E",
      121);
  Receive(link, "Welcome" + start + deflated, to_dte);
  ASSERT_EQ(to_dte.size(), 7u);
  EXPECT_EQ(Text(to_dte), "Welcome");

  // The link goes on reading the board's bytes as telnet, uncompressed.
  to_dte.Clear();
  Receive(link, "hello\xFF\xFF", to_dte);
  EXPECT_EQ(Text(to_dte), "hello\xFF");
}

constexpr char IAC = '\xFF', WILL = '\xFB', WONT = '\xFC', DO = '\xFD', DONT = '\xFE', SB = '\xFA',
               SE = '\xF0';
constexpr char BINARY = 0, ECHO = 1, NAWS = 31;

// The negotiations (verb, option) in bytes sent to the board, subnegotiations and data skipped.
std::vector<std::pair<char, char>> Negotiations(const std::string& bytes) {
  std::vector<std::pair<char, char>> found;
  for (size_t i = 0; i + 2 < bytes.size(); ++i) {
    if (bytes[i] != IAC) continue;
    if (bytes[i + 1] == SB) {
      i = bytes.find(std::string{IAC, SE}, i);
      if (i == std::string::npos) break;
      ++i;
    } else if (bytes[i + 1] >= WILL && bytes[i + 1] <= DONT) {
      found.emplace_back(bytes[i + 1], bytes[i + 2]);
      i += 2;
    } else {
      ++i;
    }
  }
  return found;
}

// A board that answers each request or answer with its opposite: WILL with DONT, DO with WONT,
// WONT with DO and DONT with WILL. It opens by asking for the options given.
struct FlippingBoard {
  // Returns the number of rounds after which the link said nothing more; `limit` when it never
  // stopped.
  int Exchange(TelnetLink& link, ByteQueue& to_board, std::string opening, int limit) {
    ByteQueue to_dte;
    for (int round = 0; round < limit; ++round) {
      Receive(link, opening, to_dte);
      const std::string said = Text(to_board);
      to_board.Clear();
      opening.clear();
      for (const auto& [verb, option] : Negotiations(said)) {
        const char flipped = verb == WILL ? DONT : verb == DO ? WONT : verb == WONT ? DO : WILL;
        opening += {IAC, flipped, option};
      }
      if (opening.empty()) return round;
    }
    return limit;
  }
};

// A board that flips every answer back, on options the link refuses (5, and ECHO on our side)
// and on ones it agrees to (the board's ECHO, our NAWS and BINARY): each exchange ends after a
// few rounds, where an answer to every request kept it going for ever.
TEST(TelnetLinkTest, ABoardThatFlipsEveryAnswerCannotKeepNegotiating) {
  const std::vector<std::string> openings = {
      {IAC, WILL, 5},
      {IAC, DO, ECHO},
      {IAC, WILL, ECHO},
      {IAC, DO, NAWS},
      {IAC, DONT, BINARY},
      {IAC, WILL, 5, IAC, DO, ECHO, IAC, WILL, ECHO, IAC, DO, NAWS, IAC, WONT, BINARY},
  };
  for (const std::string& opening : openings) {
    ByteQueue to_board;
    TelnetLink link(TelnetLink::Framing::kTelnet, 24, to_board);  // its offers flipped too
    EXPECT_LT(FlippingBoard().Exchange(link, to_board, opening, 10000), 40)
        << testing::PrintToString(opening);
    // The call goes on: data passes both ways.
    ByteQueue to_dte;
    Receive(link, "still here", to_dte);
    EXPECT_EQ(Text(to_dte), "still here");
  }
}

// Each change the board asks for is answered once, refused requests included, and a board that
// switches binary off and on around each of many transfers, with data in between, has every
// change agreed.
TEST(TelnetLinkTest, EachChangeOfAnOptionIsAnsweredOnce) {
  ByteQueue to_board, to_dte;
  TelnetLink link(TelnetLink::Framing::kTelnet, 24, to_board);
  to_board.Clear();
  Receive(link, std::string{IAC, WILL, 5, IAC, WILL, 5, IAC, WILL, ECHO, IAC, WILL, ECHO}, to_dte);
  EXPECT_EQ(Text(to_board), std::string({IAC, DONT, 5, IAC, DO, ECHO}));
  to_board.Clear();
  Receive(link, std::string{IAC, DO, BINARY, IAC, WILL, BINARY}, to_dte);  // agreeing to our offers
  EXPECT_EQ(Text(to_board), "");
  for (int transfer = 0; transfer < 40; ++transfer) {
    to_board.Clear();
    Receive(link, std::string{IAC, WONT, BINARY} + "text\r" + '\0' + std::string{IAC, WILL, BINARY},
            to_dte);
    ASSERT_EQ(Text(to_board), std::string({IAC, DONT, BINARY, IAC, DO, BINARY})) << transfer;
  }
  to_dte.Clear();
  Receive(link, std::string("a\r\0b", 4), to_dte);  // binary again: the NUL is data
  EXPECT_EQ(Text(to_dte), std::string("a\r\0b", 4));
}

// A subnegotiation longer than libtelnet's buffer (16 KiB) is dropped whole, whether it comes in
// one piece or many: none of it is data, and what follows it is.
TEST(TelnetLinkTest, AnOverlongSubnegotiationIsDroppedWhole) {
  // Built by appends: GCC 12's link-time optimisation takes a chain of + here for an overflow.
  std::string inside(20000, 'x');
  inside.append({IAC, IAC}).append(3000, 'y');
  const std::string bytes = "before" + std::string{IAC, SB, NAWS} + inside + std::string{IAC, SE} +
                            "after" + std::string{IAC, SB, 24, 1, IAC, SE};
  for (size_t piece : {bytes.size(), size_t{1000}, size_t{7}}) {
    ByteQueue to_board, to_dte;
    TelnetLink link(TelnetLink::Framing::kTelnet, 24, to_board);
    to_board.Clear();
    for (size_t at = 0; at < bytes.size(); at += piece) {
      Receive(link, std::string_view(bytes).substr(at, piece), to_dte);
    }
    ASSERT_EQ(to_dte.size(), 11u) << "in pieces of " << piece;
    EXPECT_EQ(Text(to_dte), "beforeafter");
    // The terminal type asked after it is answered.
    EXPECT_EQ(Text(to_board), (std::string{IAC, SB, 24, 0} + "ANSI" + std::string{IAC, SE}));
  }
}

}  // namespace
}  // namespace harbelin
