// The fixtures of the message tools' tests: a fresh working directory, the in-memory console
// that keeps the screen as it was each time a key was awaited, the default settings, and, for
// what goes to the line, a loopback test board reached over a raw TCP line on COM 2.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/console/memory_console.h"
#include "platform/line/tcp_device.h"
#include "serial/com.h"
#include "serial/com_ports.h"
#include "support/test_board.h"
#include "support/work_dir.h"
#include "ui/windows.h"

namespace harbelin {

using namespace std::string_literals;

// Keeps the screen as it stood each time the program began to wait for a key (an extended key,
// read as 0 and its scan code, counts once).
class KeyWatchConsole : public MemoryConsole {
 public:
  uint8_t ReadKey() override {
    if (!second_half_) shown.push_back(screen_);
    const uint8_t key = MemoryConsole::ReadKey();
    second_half_ = !second_half_ && key == 0;
    return key;
  }
  // Characters of a row of a kept screen, columns first to last inclusive.
  static std::string Text(const Screen& screen, int row, int first = 1, int last = 80) {
    std::string text;
    for (int col = first; col <= last; ++col)
      text.push_back(static_cast<char>(screen.Get(col, row).ch));
    return text;
  }
  std::vector<Screen> shown;

 private:
  bool second_half_ = false;
};

// A border record as BORDERS.DAT holds it: three-character corners and sides, a one-character
// top and bottom, so that every framed line of a card is 70 characters wide.
//   UL "+--"  T "-"  UR "--+"  R "  |"  LR "==+"  B "="  LL "+=="  L "|  "
inline const std::string kUsualBorder =
    "\x03+--"
    "\x01-\x00\x00"
    "\x03--+"
    "\x03  |"
    "\x03==+"
    "\x01=\x00\x00"
    "\x03+=="
    "\x03|  "s;

// An extended key as the keyboard gives it.
inline std::string Ext(uint8_t scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

class MessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    SetConsole(&console);
    InitScreen();
    Config() = DefaultConfig();
    Window(1, 1, 80, 24);
    SetTextAttr(0x07);
  }
  void TearDown() override {
    InitScreen();
    SetConsole(nullptr);
  }

  // Row text of the live screen.
  std::string Text(int row, int first = 1, int last = 80) {
    return KeyWatchConsole::Text(console.screen(), row, first, last);
  }

  ScopedWorkDir work_dir;
  KeyWatchConsole console;
};

// A MessagesTest with COM 2 connected to a test board through a threaded UART, as the program
// runs it.
class BoardTest : public MessagesTest {
 protected:
  void SetUp() override {
    MessagesTest::SetUp();
    board.emplace();
    std::string why;
    std::unique_ptr<TcpDevice> line =
        TcpDevice::Open("127.0.0.1:" + std::to_string(board->port()), &why);
    ASSERT_TRUE(line) << why;
    com_attach_uart(2, std::move(line), ComUartMode::kThreaded);
    uint16_t result = 0;
    ASSERT_EQ(com_install(2, result), 0);
    ASSERT_TRUE(board->WaitConnections(1));
  }
  void TearDown() override {
    com_deinstall();
    ResetComDriver();
    com_reset_ports();
    board.reset();
    MessagesTest::TearDown();
  }

  // Everything the board received up to now: a mark sent after it shows that all of it has
  // arrived (TCP keeps the order), and is taken off again.
  std::string Received() {
    const std::string mark = "\x01<mark " + std::to_string(++marks_) + ">";
    com_tx_string(mark);
    EXPECT_TRUE(board->WaitReceived(mark, kDeadlineMs, taken_)) << board->Received();
    std::string all = board->Received().substr(taken_);
    taken_ += all.size();
    return all.substr(0, all.rfind(mark));
  }

  std::optional<TestBoard> board;

 private:
  int marks_ = 0;
  size_t taken_ = 0;
};

}  // namespace harbelin
