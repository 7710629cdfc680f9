// The interpreter on the line: bytes come through the serial driver as the line delivers them,
// and keys typed meanwhile go to the line.
#include "ansi/ansi.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "platform/pc/io_ports.h"
#include "serial/com.h"
#include "serial/com_driver.h"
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

class AnsiLine : public testing::Test {
 protected:
  void SetUp() override {
    auto device = std::make_unique<TestLine>();
    line_ = device.get();
    uart_ = std::make_unique<AttachedUart>(AttachUart(1, std::move(device)));
    uint16_t result = 0;
    ASSERT_EQ(com_install(1, result), 0);
    console_.deliver = [this](const std::string& bytes) { Receive(bytes); };
    SetConsole(&console_);
    AnsiModuleStart();
  }
  void TearDown() override {
    com_deinstall();
    ResetComDriver();
    ResetPortBus();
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

  LineConsole console_;
  TestLine* line_ = nullptr;
  std::unique_ptr<AttachedUart> uart_;
};

TEST_F(AnsiLine, ASequenceSplitAcrossArrivalsWithKeysTypedMeanwhile) {
  Receive("1");
  console_.Type("a");
  console_.Extended(scan::kUp);
  console_.bursts = {"0;\0"s, "2", "0H"};
  EXPECT_EQ(InterpretAnsi(), "[10;20H");
  EXPECT_EQ(console_.screen().WhereX(), 20);
  EXPECT_EQ(console_.screen().WhereY(), 10);
  // The keys went out as typed (Up as 0 and its scan code), and nothing else did.
  EXPECT_EQ(Sent(), "a\0\x48"s);
  EXPECT_EQ(console_.PendingKeys(), 0u);
  // One blocking wait per burst: the line was never polled in a loop.
  EXPECT_EQ(console_.waits, (std::vector<int>{-1, -1, -1}));
}

TEST_F(AnsiLine, TheBytesAfterTheSequenceStayOnTheLine) {
  Receive("?25hHello\0"s);
  EXPECT_EQ(InterpretAnsi(), "[?25h");
  std::string rest;
  while (!com_rx_empty()) rest.push_back(static_cast<char>(com_rx()));
  EXPECT_EQ(rest, "Hello\0"s);
  Receive("\0\0m"s);  // NULs after the bracket are skipped
  EXPECT_EQ(std::string(InterpretAnsi()), "[m");
  EXPECT_TRUE(console_.waits.empty());
}

TEST_F(AnsiLine, BoldAndTheSavedCursorLastUntilModuleStart) {
  Receive("1;31m");
  InterpretAnsi();
  console_.screen().GotoXY(7, 3);
  Receive("s");
  InterpretAnsi();
  Receive("34m");
  InterpretAnsi();
  EXPECT_EQ(console_.screen().attr, 0x09);
  EXPECT_EQ(TheAnsiParser().SavedCursor, (AnsiParser::CursorPosition{7, 3}));
  AnsiModuleStart();
  EXPECT_FALSE(TheAnsiParser().BoldOn);
  EXPECT_FALSE(TheAnsiParser().SavedCursor.has_value());
}

TEST_F(AnsiLine, AnAbandonedSequenceDoesNotRunIntoTheNext) {
  Receive("5;3");
  EXPECT_THROW(InterpretAnsi(), KeysExhausted);  // the line went quiet and the wait gave up
  Receive("2m");
  EXPECT_EQ(InterpretAnsi(), "[2m");
  EXPECT_EQ(console_.screen().attr, 0x07);  // "2m" alone changes nothing; no blink, no green
}

}  // namespace
}  // namespace harbelin
