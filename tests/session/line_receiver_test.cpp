// The interpreter on the line: bytes come through the serial driver as the line delivers them,
// and keys typed meanwhile go to the line.
#include "session/line_receiver.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "serial/com.h"
#include "serial/com_ports.h"
#include "support/test_line.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

// A console whose waits are where the line delivers its next burst; with none left it behaves
// as the in-memory console does (out of keys: the test ends the wait).
class LineConsole : public MemoryConsole {
 public:
  std::deque<std::string> bursts;
  std::vector<int> waits;  // the timeout of every wait
  std::function<void(const std::string&)> deliver;

  WaitResult Wait(int timeout_ms) override {
    waits.push_back(timeout_ms);
    if (bursts.empty()) return MemoryConsole::Wait(timeout_ms);
    deliver(bursts.front());
    bursts.pop_front();
    return WaitResult::kLine;
  }
};

// What the receive path gave the terminal: the sequence texts, and the bytes taken as text.
struct Sink final : ReceiveSink {
  std::string texts, taken;
  void Taken(uint8_t b) override { taken.push_back(static_cast<char>(b)); }
  void SequenceText(std::string_view text) override { texts += std::string(text) + "|"; }
  void Bell() override {}
  bool AddLineFeeds() override { return false; }
};

class AnsiLine : public testing::Test {
 protected:
  void SetUp() override {
    auto device = std::make_unique<TestLine>();
    line_ = device.get();
    line_->carrier = true;
    uart_ = std::make_unique<ComTestUart>(com_attach_uart(1, std::move(device)));
    uint16_t result = 0;
    ASSERT_EQ(com_install(1, result), 0);
    console_.deliver = [this](const std::string& bytes) { Receive(bytes); };
    SetConsole(&console_);
    AnsiModuleStart();
  }
  void TearDown() override {
    com_deinstall();
    ResetComDriver();
    com_reset_ports();
    SetConsole(nullptr);
  }

  void Receive(const std::string& bytes) {
    line_->incoming += bytes;
    uart_->Pump();
  }
  std::string Sent() {
    uart_->Pump();
    return line_->sent;
  }
  // ESC has come, and these bytes after it: the escape path reads on from the line.
  std::string Escape(const std::string& after) {
    sink_.texts.clear();
    TheReceiver().Take(27, console_.screen(), sink_);
    for (char c : after) TheReceiver().Take(static_cast<uint8_t>(c), console_.screen(), sink_);
    FinishSequence(console_.screen(), sink_);
    return sink_.texts;
  }

  LineConsole console_;
  TestLine* line_ = nullptr;
  std::unique_ptr<ComTestUart> uart_;
  Sink sink_;
};

TEST_F(AnsiLine, ASequenceSplitAcrossArrivalsWithKeysTypedMeanwhile) {
  Receive("1");
  console_.Type("a");
  console_.Extended(scan::kUp);
  console_.bursts = {"0;\0"s, "2", "0H"};
  EXPECT_EQ(Escape("["), "[10;20H|");
  EXPECT_EQ(console_.screen().WhereX(), 20);
  EXPECT_EQ(console_.screen().WhereY(), 10);
  // The keys went out as typed (Up as 0 and its scan code), and nothing else did.
  EXPECT_EQ(Sent(), "a\0"s + static_cast<char>(scan::kUp));
  EXPECT_EQ(console_.PendingKeys(), 0u);
  // One blocking wait per burst: the line was never polled in a loop.
  EXPECT_EQ(console_.waits.size(), 3u);
}

TEST_F(AnsiLine, TheBytesAfterTheSequenceStayOnTheLine) {
  Receive("?25hHello\0"s);
  EXPECT_EQ(Escape("["), "[?25h|");
  std::string rest;
  while (!com_rx_empty()) rest.push_back(static_cast<char>(com_rx()));
  EXPECT_EQ(rest, "Hello\0"s);
  Receive("\0[\0\0m"s);  // NULs after the ESC and the bracket are skipped
  EXPECT_EQ(Escape(""), "[m|");
  EXPECT_TRUE(console_.waits.empty());
}

TEST_F(AnsiLine, BoldAndTheSavedCursorLastUntilModuleStart) {
  Receive("1;31m");
  Escape("[");
  console_.screen().GotoXY(7, 3);
  Receive("s");
  Escape("[");
  Receive("34m");
  Escape("[");
  EXPECT_EQ(console_.screen().attr, 0x09);
  EXPECT_EQ(TheReceiver().parser.SavedCursor, (ClassicInterpreter::CursorPosition{7, 3}));
  AnsiModuleStart();
  EXPECT_FALSE(TheReceiver().parser.BoldOn);
  EXPECT_FALSE(TheReceiver().parser.SavedCursor.has_value());
}

// A line that stops inside a sequence: after two quiet seconds, or at once when the carrier is
// gone with nothing left in the ring, what arrived is carried out and what follows is text again.
// Keys typed meanwhile went to the line.
TEST_F(AnsiLine, ALineThatStopsInASequenceIsGivenUp) {
  struct Case {
    const char* name;
    bool carrier;
    std::string after_escape;
    std::string texts;    // given to the capture
    uint8_t attr;         // the colour after it
    std::string shown;    // row 1 from column 1
    int64_t max_wait_ms;  // how long the wait may take
  } cases[] = {
      {"quiet in the parameters", true, "[1;3", "[1;3|", 0x07, "x", kSequenceQuietMs},
      {"quiet after ESC", true, "", "", 0x07, "\x1bx", kSequenceQuietMs},
      {"carrier gone after the bracket", false, "[", "[|", 0x07, "x", 100},
  };
  for (const Case& c : cases) {
    AnsiModuleStart();
    console_.screen().attr = 0x07;
    console_.screen().ClearWindow();
    console_.waits.clear();
    line_->carrier = c.carrier;
    uart_->Pump();
    console_.Type("k");
    const int64_t start = console_.MonotonicMs();
    EXPECT_EQ(Escape(c.after_escape), c.texts) << c.name;
    const int64_t waited = console_.MonotonicMs() - start;
    EXPECT_GE(waited, c.carrier ? kSequenceQuietMs : 1) << c.name;
    EXPECT_LE(waited, c.max_wait_ms) << c.name;
    EXPECT_FALSE(TheReceiver().InSequence()) << c.name;
    TheReceiver().Take('x', console_.screen(), sink_);
    EXPECT_EQ(console_.RowText(1).substr(0, c.shown.size()), c.shown) << c.name;
    EXPECT_EQ(console_.screen().attr, c.attr) << c.name;
  }
  EXPECT_EQ(Sent(), "kkk");
}

}  // namespace
}  // namespace harbelin
