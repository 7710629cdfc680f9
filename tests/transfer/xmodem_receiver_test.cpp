// The XModem receiver's state machine driven with hand-built blocks and a clock the test moves:
// what it answers on the line, which blocks it gives out for the file, and how it ends.
#include "transfer/xmodem_receiver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harbelin {
namespace {

using namespace std::string_literals;
using namespace xmodem;

constexpr XModemOptions kChecksum{false, true, false};
constexpr XModemOptions kCrc{true, true, false};
constexpr XModemOptions k1K{true, false, true};
constexpr XModemOptions kCrcAnySize{true, true, true};  // [C] and [K] of the download menu

std::string Data(size_t size, char fill) {
  return std::string(size, fill);
}

// The span points into the string and copies nothing, so the string must outlive it. A temporary
// passed straight into a call lives long enough.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A block as a sender puts it on the line: header, number, complement, data, check.
std::string Block(uint8_t number, const std::string& data, bool crc) {
  std::string block;
  // Data of exactly 1024 bytes gets STX; any other length gets SOH, with no check that it is 128.
  block.push_back(static_cast<char>(data.size() == 1024 ? kStx : kSoh));
  block.push_back(static_cast<char>(number));
  block.push_back(static_cast<char>(0xFF - number));
  block += data;
  if (crc) {
    const uint16_t check = BlockCrc(Bytes(data));
    // The CRC goes out high byte first: 0x1CCE is sent as 0x1C, 0xCE.
    block.push_back(static_cast<char>(check >> 8));
    block.push_back(static_cast<char>(check & 0xFF));
  } else {
    block.push_back(static_cast<char>(BlockChecksum(Bytes(data))));
  }
  return block;
}

// The receiver with a file behind it that takes every block it gives out.
struct Session {
  // A new receiver already has its start character in Output(). Dropping it here makes Sent()
  // begin with the first answer to what a test feeds.
  explicit Session(XModemOptions options) : rx(options, 0) { rx.Output().clear(); }

  // Feeds the bytes one by one at the current time; returns the last event other than kNone.
  XModemEvent Feed(const std::string& bytes) {
    XModemEvent last = XModemEvent::kNone;
    for (char c : bytes) {
      XModemEvent e = rx.Receive(static_cast<uint8_t>(c), now);
      if (e == XModemEvent::kBlock) {
        const auto block = rx.Block();
        file.append(reinterpret_cast<const char*>(block.data()), block.size());
        // The receiver holds the block until this call and sends no ACK before it, so the data
        // must be in file first.
        rx.BlockWritten(now);
      }
      if (e != XModemEvent::kNone) last = e;
    }
    TakeOutput();
    return last;
  }
  // Moves the clock on to each deadline in turn until ms have passed.
  XModemEvent Wait(int64_t ms) {
    const int64_t until = now + ms;
    XModemEvent last = XModemEvent::kNone;
    // A negative deadline means that nothing is due. A deadline exactly at until still counts, so
    // waiting one interval fires that interval's tick.
    while (!rx.Ended() && rx.Deadline() >= 0 && rx.Deadline() <= until) {
      now = rx.Deadline();
      XModemEvent e = rx.Tick(now);
      if (e != XModemEvent::kNone) last = e;
    }
    // When the transfer ends early, the clock stays at the deadline that ended it, so a test can
    // measure how long the receiver held out.
    if (!rx.Ended()) now = until;
    TakeOutput();
    return last;
  }
  void TakeOutput() {
    sent += rx.Output();
    rx.Output().clear();
  }
  // Empties the store as it is read, so a check sees just what was sent since the one before.
  std::string Sent() { return std::exchange(sent, {}); }

  XModemReceiver rx;
  int64_t now = 0;
  std::string file;
  std::string sent;
};

const std::string kAckS(1, kAck), kNakS(1, kNak), kEotS(1, kEot), kCans(5, kCan);

TEST(XModemCrc, KnownValues) {
  uint16_t crc = 0;
  // The s suffix makes a std::string; looping over the plain literal would feed its closing NUL to
  // the CRC as well.
  for (char c : "123456789"s) UpdateCrc(static_cast<uint8_t>(c), crc);
  // UpdateCrc needs 16 zero bits behind the message before the register holds the finished CRC, so
  // two zero bytes are fed by hand.
  UpdateCrc(0, crc);
  UpdateCrc(0, crc);
  EXPECT_EQ(crc, 0x31C3);
  EXPECT_EQ(BlockCrc(Bytes(Data(128, 'A'))), 0x1CCE);
  // 128 times 0x41 is 0x2080, and the checksum keeps the low byte, 0x80.
  EXPECT_EQ(BlockChecksum(Bytes(Data(128, 'A'))), 0x80);
}

TEST(XModemReceiver, EachVariantReceivesAFileAndEndsOnTheSecondEot) {
  struct Case {
    XModemOptions options;
    char start;
    std::string blocks;
    size_t file_size;
  };
  const std::string a = Data(128, 'A'), k = Data(1024, 'K');
  const Case cases[] = {
      {kChecksum, kNak, Block(1, a, false) + Block(2, a, false), 256},
      {kCrc, 'C', Block(1, a, true), 128},
      {k1K, 'C', Block(1, k, true) + Block(2, k, true), 2048},
  };
  for (const Case& c : cases) {
    XModemReceiver rx(c.options, 0);
    EXPECT_EQ(rx.Output(), std::string(1, c.start));
    Session s(c.options);
    EXPECT_EQ(s.Feed(c.blocks), XModemEvent::kBlock);
    EXPECT_EQ(s.Sent(), std::string(s.rx.Blocks(), kAck));
    EXPECT_EQ(s.rx.Blocks() * s.rx.BlockSize(), c.file_size);
    // One EOT gets a NAK and ends nothing; the sender has to repeat it. This keeps a header byte
    // damaged into EOT from cutting the file short.
    EXPECT_EQ(s.Feed(kEotS), XModemEvent::kNone);
    EXPECT_EQ(s.Sent(), kNakS);
    EXPECT_EQ(s.Feed(kEotS), XModemEvent::kComplete);
    EXPECT_EQ(s.Sent(), kAckS);
    EXPECT_EQ(s.file.size(), c.file_size);
    EXPECT_EQ(s.rx.FileBytes(), c.file_size);
    EXPECT_TRUE(s.rx.Ended());
    EXPECT_EQ(s.rx.Reason(), "");
  }
}

// A sender of an empty file sends EOT at once; each EOT before any block is answered only once
// the line has been quiet after it.
TEST(XModemReceiver, AnEmptyFileIsAnEotAnsweredAfterAQuietLine) {
  Session s(kCrc);
  EXPECT_EQ(s.Feed(kEotS), XModemEvent::kNone);
  EXPECT_EQ(s.Sent(), "");
  s.Wait(XModemReceiver::kQuietMs);
  EXPECT_EQ(s.Sent(), kNakS);
  EXPECT_EQ(s.Feed(kEotS), XModemEvent::kNone);
  EXPECT_EQ(s.Wait(XModemReceiver::kQuietMs), XModemEvent::kComplete);
  EXPECT_EQ(s.Sent(), kAckS);
  EXPECT_EQ(s.file, "");
}

// Two EOTs before any block in one burst (noise, a board's menu) are no transfer, however the
// line goes on: only an EOT that answers the NAK after a quiet line ends an empty file.
TEST(XModemReceiver, EotsBeforeAnyBlockInOneBurstAreNoTransfer) {
  struct Case {
    const char* name;
    std::vector<std::string> bursts;  // each followed by a second of quiet
  };
  const std::string two = kEotS + kEotS;
  const Case cases[] = {
      {"two, then silence", {two}},
      {"two, answered by two", {two, two, two}},
      {"one, then a menu", {kEotS, "\r\nMain menu\r\n" + kEotS, kEotS + "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(kCrc);
    for (const std::string& burst : c.bursts) {
      EXPECT_EQ(s.Feed(burst), XModemEvent::kNone);
      EXPECT_EQ(s.Wait(XModemReceiver::kQuietMs), XModemEvent::kNone);
    }
    EXPECT_EQ(s.Wait(60 * 1000), XModemEvent::kCancelled);
    EXPECT_EQ(s.rx.Reason(), "The sender did not start.");
    EXPECT_EQ(s.Sent().find(kAckS), std::string::npos);
  }
}

// After the file's blocks the first EOT is refused once; a sender that does not repeat it (and
// may give the line back to the board's menu), or hangs up, has still sent the whole file, and
// so has one whose user loses patience with the wait.
TEST(XModemReceiver, OneEotAfterTheBlocksEndsTheFileAfterTenSecondsOrAHangUp) {
  enum class Then { kSilence, kMenu, kHangUp, kEsc };
  for (const Then then : {Then::kSilence, Then::kMenu, Then::kHangUp, Then::kEsc}) {
    SCOPED_TRACE(static_cast<int>(then));
    Session s(kCrc);
    s.Feed(Block(1, Data(128, 'a'), true) + Block(2, Data(128, 'b'), true));
    EXPECT_EQ(s.Feed(kEotS), XModemEvent::kNone);
    EXPECT_EQ(s.Sent(), kAckS + kAckS + kNakS);
    if (then == Then::kHangUp || then == Then::kEsc) {
      s.Wait(3000);
      EXPECT_EQ(s.rx.Stop(then == Then::kEsc ? "Cancelled with Esc." : "The line was dropped."),
                XModemEvent::kComplete);
      s.TakeOutput();
      EXPECT_EQ(s.Sent(), kAckS);
    } else {
      if (then == Then::kMenu) {
        s.Wait(2000);
        s.Feed("\r\n[M]ail [F]iles [G]oodbye: ");
        s.Wait(7900);
      } else {
        s.Wait(9900);
      }
      EXPECT_FALSE(s.rx.Ended());
      EXPECT_EQ(s.Sent(), "");
      EXPECT_EQ(s.Wait(100), XModemEvent::kComplete);
      EXPECT_EQ(s.Sent(), kAckS);
    }
    EXPECT_TRUE(s.rx.Ended());
    EXPECT_EQ(s.rx.Reason(), "");
    EXPECT_EQ(s.file, Data(128, 'a') + Data(128, 'b'));
  }
}

// Without an EOT, or before any block, a hang-up leaves no file.
TEST(XModemReceiver, AHangUpBeforeTheEndCancels) {
  for (const std::string& before : {Block(1, Data(128, 'a'), true), kEotS}) {
    Session s(kCrc);
    s.Feed(before);
    EXPECT_EQ(s.rx.Stop("The line was dropped."), XModemEvent::kCancelled);
    EXPECT_EQ(s.rx.Reason(), "The line was dropped.");
    s.TakeOutput();
    EXPECT_TRUE(s.Sent().ends_with(kCans));
  }
}

TEST(XModemReceiver, GarbageBeforeTheFirstBlockIsSkipped) {
  Session s(kCrc);
  // The end of the board's prompt, a stray SOH whose complement fails, and a lone CAN.
  s.Feed("\r\nStart your transfer now.\r\n"s + "\x01\x07\x07" + "\x18");
  EXPECT_EQ(s.Sent(), "");
  s.Feed(Block(1, Data(128, 'x'), true) + kEotS + kEotS);
  EXPECT_EQ(s.file, Data(128, 'x'));
  EXPECT_EQ(s.rx.Errors(), 0u);
}

TEST(XModemReceiver, BadBlocksAreRefusedAndTheRepetitionTaken) {
  struct Case {
    const char* name;
    XModemOptions options;
    std::string damaged;  // block 2 as it arrived
  };
  const std::string d = Data(128, 'd');
  std::string bad_complement = Block(2, d, true);
  // The complement of 2 is 0xFD, so 0x00 fails.
  bad_complement[2] = 0x00;
  std::string bad_crc = Block(2, d, true);
  // Bytes 3 to 130 are data, so this turns one 'd' into 'D' and leaves the CRC as it was.
  bad_crc[50] ^= 0x20;
  std::string bad_sum = Block(2, d, false);
  bad_sum.back() ^= 0x01;
  const Case cases[] = {
      {"complement", kCrc, bad_complement},
      {"crc", kCrc, bad_crc},
      {"checksum", kChecksum, bad_sum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.options);
    s.Feed(Block(1, Data(128, 'a'), c.options.crc));
    EXPECT_EQ(s.Sent(), kAckS);
    s.Feed(c.damaged);
    // Feed does not move the clock, so the NAK has to come by the damaged block's last byte and
    // not from a timeout.
    EXPECT_EQ(s.Sent(), kNakS);
    EXPECT_EQ(s.rx.Errors(), 1u);
    s.Feed(Block(2, d, c.options.crc) + kEotS + kEotS);
    EXPECT_EQ(s.file, Data(128, 'a') + d);
  }
}

TEST(XModemReceiver, ARepeatedBlockIsAcknowledgedButWrittenOnce) {
  Session s(kCrc);
  const std::string one = Block(1, Data(128, '1'), true);
  s.Feed(one + one + Block(2, Data(128, '2'), true) + kEotS + kEotS);
  // The first three ACKs answer block 1, its repetition and block 2; the NAK and the last ACK
  // answer the two EOTs.
  EXPECT_EQ(s.Sent(), kAckS + kAckS + kAckS + kNakS + kAckS);
  EXPECT_EQ(s.file, Data(128, '1') + Data(128, '2'));
}

TEST(XModemReceiver, BlockNumbersWrapAfter255) {
  Session s(kCrc);
  std::string expected;
  for (int n = 1; n <= 300; ++n) {
    const std::string data = Data(128, static_cast<char>(n));
    expected += data;
    // The cast wraps the number: block 256 goes out as 0 and block 300 as 44, while Blocks()
    // counts on to 300.
    s.Feed(Block(static_cast<uint8_t>(n), data, true));
  }
  EXPECT_EQ(s.Feed(kEotS + kEotS), XModemEvent::kComplete);
  EXPECT_EQ(s.file, expected);
  EXPECT_EQ(s.rx.Blocks(), 300);
}

TEST(XModemReceiver, ABlockOutOfSequenceCancels) {
  Session s(kCrc);
  s.Feed(Block(1, Data(128, 'a'), true));
  s.Sent();
  EXPECT_EQ(s.Feed(Block(3, Data(128, 'c'), true)), XModemEvent::kCancelled);
  EXPECT_EQ(s.Sent(), kCans);
  EXPECT_EQ(s.rx.Reason(), "Block 3 came where block 2 was due.");
  // Nothing more is taken or answered.
  s.Feed(Block(2, Data(128, 'b'), true));
  EXPECT_EQ(s.Sent(), "");
  EXPECT_EQ(s.file, Data(128, 'a'));
}

// A sender gives up with two CANs; a single one where a header is due is line noise.
TEST(XModemReceiver, OneCanIsNoiseAndTwoCancel) {
  Session s(kCrc);
  s.Feed(Block(1, Data(128, 'a'), true) + "\x18");
  EXPECT_FALSE(s.rx.Ended());
  s.Feed(Block(2, Data(128, 'b'), true));
  EXPECT_EQ(s.rx.Blocks(), 2);
  EXPECT_EQ(s.Feed("\x18\x18"), XModemEvent::kCancelled);
  EXPECT_EQ(s.rx.Reason(), "The sender cancelled the transfer.");
  EXPECT_EQ(s.file, Data(128, 'a') + Data(128, 'b'));
}

TEST(XModemReceiver, CanCanInSkippedDataIsNoCancelButCanCanAndQuietIs) {
  Session s(kCrc);
  s.Feed(Block(1, Data(128, 'a'), true));
  s.Feed("\x7f\x18\x18xyz");  // garbage holding CAN CAN: skipped until the line is quiet
  // When the silence comes, xyz stands behind the two CANs, so they are not the sender's last word
  // and the transfer goes on.
  s.Wait(XModemReceiver::kQuietMs);
  EXPECT_FALSE(s.rx.Ended());
  s.Feed(Block(2, Data(128, 'b'), true));
  EXPECT_EQ(s.rx.Blocks(), 2);
  s.Feed("\x7fgarbage\x18\x18");  // a sender that gives up while its garbage is skipped
  EXPECT_EQ(s.Wait(XModemReceiver::kQuietMs), XModemEvent::kCancelled);
  EXPECT_EQ(s.rx.Reason(), "The sender cancelled the transfer.");
}

TEST(XModemReceiver, AfterTheFirstBlockOtherHeadersAndGarbageAreErrorsNotTheEnd) {
  struct Case {
    const char* name;
    XModemOptions options;
    std::string first, intruder;
  };
  const Case cases[] = {
      {"128 in 1K", k1K, Block(1, Data(1024, 'k'), true), Block(2, Data(128, 's'), true)},
      {"1K in CRC", kCrc, Block(1, Data(128, 'c'), true), Block(2, Data(1024, 'k'), true)},
      {"noise", kChecksum, Block(1, Data(128, 'n'), false), "\x7f\x13garbage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.options);
    s.Feed(c.first);
    EXPECT_EQ(s.Sent(), kAckS);
    EXPECT_EQ(s.Feed(c.intruder), XModemEvent::kNone);
    EXPECT_EQ(s.Sent(), "");  // the garbage is skipped until the line is quiet...
    s.Wait(XModemReceiver::kQuietMs);
    EXPECT_EQ(s.Sent(), kNakS);  // ...then the block is asked for again
    EXPECT_FALSE(s.rx.Ended());
    // A 1024-byte first block is 1029 bytes on the line, the others 133 or 132. The intruder must
    // not add to the count.
    EXPECT_EQ(s.rx.FileBytes(), c.first.size() > 1000 ? 1024u : 128u);
  }
}

TEST(XModemReceiver, AHeaderDamagedIntoEotDoesNotTruncateTheFile) {
  Session s(kCrc);
  s.Feed(Block(1, Data(128, 'a'), true));
  std::string two = Block(2, Data(128, 'b'), true);
  std::string damaged = two;
  // The other 132 bytes of the block still follow this EOT. If it ended the transfer, the file
  // would stop after block 1.
  damaged[0] = kEot;
  s.Sent();
  s.Feed(damaged);
  s.Wait(XModemReceiver::kQuietMs);
  s.Feed(two + kEotS + kEotS);
  EXPECT_EQ(s.file, Data(128, 'a') + Data(128, 'b'));
  EXPECT_TRUE(s.rx.Ended());
  EXPECT_EQ(s.rx.Reason(), "");
}

TEST(XModemReceiver, StartCharactersEverySecondThenGiveUp) {
  struct Case {
    XModemOptions options;
    std::string asked;  // with the one sent at the start
  };
  // A CRC receiver asks with "C" three times, then with NAK for a sender that knows only
  // checksums.
  const Case cases[] = {
      {kChecksum, std::string(10, kNak)},
      {kCrc, "CCC" + std::string(7, kNak)},
  };
  for (const Case& c : cases) {
    XModemReceiver rx(c.options, 0);
    int64_t now = 0;
    while (!rx.Ended()) {
      now = rx.Deadline();
      rx.Tick(now);
    }
    EXPECT_EQ(rx.Output(), c.asked + kCans);
    EXPECT_EQ(now, 10 * XModemReceiver::kStartIntervalMs);
    EXPECT_EQ(rx.Reason(), "The sender did not start.");
  }
}

// A checksum sender answers the first NAK: the CRC receiver takes its blocks with one check
// byte, of either size, and says so.
TEST(XModemReceiver, TheCrcReceiverTakesAChecksumSenderAfterThreeCs) {
  Session s(kCrcAnySize);
  EXPECT_TRUE(s.rx.Crc());
  s.Wait(3 * XModemReceiver::kStartIntervalMs);
  EXPECT_EQ(s.Sent(), "CC" + kNakS);
  EXPECT_FALSE(s.rx.Crc());
  s.Feed(Block(1, Data(1024, 'k'), false) + Block(2, Data(128, 's'), false));
  s.Feed(kEotS + kEotS);
  EXPECT_EQ(s.Sent(), kAckS + kAckS + kNakS + kAckS);
  EXPECT_EQ(s.file, Data(1024, 'k') + Data(128, 's'));
}

// Once the sender has started, a byte inside a block may be 9.5 s late; 10.5 s of silence is a
// lost block, asked for again.
TEST(XModemReceiver, ByteTimeoutInsideABlock) {
  Session s(kCrc);
  const std::string two = Block(2, Data(128, 'b'), true), three = Block(3, Data(128, 'c'), true);
  s.Feed(Block(1, Data(128, 'a'), true) + two.substr(0, 40));
  s.Wait(9500);
  s.Feed(two.substr(40));
  EXPECT_EQ(s.Sent(), kAckS + kAckS);
  s.Feed(three.substr(0, 40));
  s.Wait(10500);
  EXPECT_EQ(s.Sent(), kNakS);
  s.Feed(three + kEotS + kEotS);
  EXPECT_EQ(s.file, Data(128, 'a') + Data(128, 'b') + Data(128, 'c'));
}

TEST(XModemReceiver, ASenderThatStopsMidBlockEndsWithinTheTimeLimit) {
  Session s(kCrc);
  // The second block breaks off after its 3 header bytes and 57 bytes of data.
  s.Feed(Block(1, Data(128, 'a'), true) + Block(2, Data(128, 'b'), true).substr(0, 60));
  s.Sent();
  const int64_t stopped = s.now;
  EXPECT_EQ(s.Wait(1000 * 1000), XModemEvent::kCancelled);
  EXPECT_EQ(s.rx.Reason(), "The sender stopped sending.");
  EXPECT_EQ(s.Sent(), std::string(9, kNak) + kCans);
  // The time is exact because Wait jumps from deadline to deadline and stops the clock at the one
  // that cancels.
  EXPECT_EQ(s.now - stopped, XModemReceiver::kMaxErrors * XModemReceiver::kByteTimeoutMs);
}

TEST(XModemReceiver, TenBadBlocksInARowCancel) {
  Session s(kCrc);
  std::string bad = Block(1, Data(128, 'a'), true);
  bad.back() ^= 1;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(s.Feed(bad), XModemEvent::kNone);
  EXPECT_EQ(s.Feed(bad), XModemEvent::kCancelled);
  EXPECT_EQ(s.rx.Reason(), "Too many errors in a row.");
  EXPECT_EQ(s.file, "");
}

TEST(XModemReceiver, TheUserOrTheFileCancelsAHeldBlock) {
  Session s(kCrc);
  XModemReceiver& rx = s.rx;
  const std::string one = Block(1, Data(128, 'a'), true);
  XModemEvent last = XModemEvent::kNone;
  // The bytes bypass Feed, which would call BlockWritten as soon as the block came; here the block
  // has to stay held.
  for (char c : one) last = rx.Receive(static_cast<uint8_t>(c), 0);
  ASSERT_EQ(last, XModemEvent::kBlock);
  EXPECT_EQ(rx.Deadline(), -1);  // nothing is due while the caller writes
  rx.Cancel("Cannot write x.zip: Disk write error");
  EXPECT_EQ(rx.Output(), kCans);  // no ACK for a block that did not reach the file
  EXPECT_EQ(rx.Reason(), "Cannot write x.zip: Disk write error");
  EXPECT_EQ(rx.FileBytes(), 0u);
}

}  // namespace
}  // namespace harbelin
