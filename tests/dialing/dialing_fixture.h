// The fixture of the dialing tests: a temporary working directory with a directory file, the
// in-memory console, and a fake modem behind a synchronous UART on COM 2 with the driver
// installed. The UART is pumped whenever the program blocks or pauses, as time passing would.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "dialing/dialing_commands.h"
#include "dialing/directory_screen.h"
#include "dialing/directory_view_internal.h"
#include "platform/console/keys.h"
#include "platform/console/memory_console.h"
#include "serial/com.h"
#include "serial/com_ports.h"
#include "session/terminal_state.h"
#include "support/fake_modem.h"
#include "support/work_dir.h"
#include "ui/windows.h"

namespace harbelin {

using namespace std::string_literals;

class DialingConsole : public MemoryConsole {
 public:
  std::function<void()> pump;
  // Runs at each pause (the redial countdown's seconds), with the number of the pause from 1.
  std::function<void(int)> on_delay;
  int pauses = 0;
  // The screen each time a key is read.
  std::vector<Screen> at_key;
  WaitResult Wait(int timeout_ms) override {
    if (pump) pump();
    return MemoryConsole::Wait(timeout_ms);
  }
  WaitResult WaitLine(int timeout_ms) override {
    if (pump) pump();
    return MemoryConsole::WaitLine(timeout_ms);
  }
  void Delay(unsigned ms) override {
    if (pump) pump();
    if (on_delay) on_delay(++pauses);
    MemoryConsole::Delay(ms);
  }
  uint8_t ReadKey() override {
    at_key.push_back(screen_);
    return MemoryConsole::ReadKey();
  }
};

inline const std::string kEsc = "\x1b";

// An extended key as the console gives it: 0, then its scan code.
inline std::string ExtKey(uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

// The digit keys that put the directory's bar on entry k (1 to 99): the buffer keeps the last two
// digits typed, so a single digit goes after a 0.
inline std::string Go(int k) {
  return (k < 10 ? "0" : "") + std::to_string(k);
}

class DialingTest : public testing::Test {
 protected:
  void SetUp() override {
    SetConsole(&console_);
    InitScreen();
    Config() = DefaultConfig();
    Config().SoundOn = false;
    auto device = std::make_unique<FakeModem>();
    modem_ = device.get();
    uart_ = std::make_unique<ComTestUart>(com_attach_uart(2, std::move(device)));
    console_.pump = [this] { uart_->Pump(); };
    com_set_halt_hook([this] { uart_->Pump(); });
    uint16_t result = 0;
    ASSERT_EQ(com_install(2, result), 0);
    InitDialing();
    DirectoryFileName = "harbelin.DIR";
    ResetTerminalState();  // no board on line, nothing known of a call
    Window(1, 1, 80, 24);
    SetTextAttr(0x07);
    PutDirectory(Boards(10));
  }
  void TearDown() override {
    console_.pump = nullptr;
    com_deinstall();
    com_set_halt_hook(nullptr);
    ResetComDriver();
    com_reset_ports();
    SetConsole(nullptr);
  }

  static DialEntry Board(const std::string& name, const std::string& number) {
    DialEntry e = EmptyEntry();
    e.Name = name;
    e.Number = number;
    return e;
  }
  // Entries 1 to count named "Board k" with number "555-k"; the rest empty.
  static std::vector<DialEntry> Boards(int count) {
    std::vector<DialEntry> entries;
    for (int k = 1; k <= count; ++k) {
      entries.push_back(Board("Board " + std::to_string(k), "555-" + std::to_string(k)));
    }
    return entries;
  }
  static std::string Image(const DialEntry& e) {
    std::array<uint8_t, kDialEntrySize> record{};
    EncodeDialEntry(e, record);
    return std::string(record.begin(), record.end());
  }
  // Writes harbelin.dir: the entries given first, empty ones after them up to 100.
  static void PutDirectory(const std::vector<DialEntry>& entries,
                           const std::string& name = "harbelin.dir") {
    std::string file;
    for (size_t i = 0; i < kDirectoryEntries; ++i) {
      file += Image(i < entries.size() ? entries[i] : EmptyEntry());
    }
    WriteWholeFile(name, file);
  }
  static DialEntry Record(int position) {
    const std::string file = ReadWholeFile("harbelin.dir");
    std::array<uint8_t, kDialEntrySize> record{};
    std::copy_n(file.begin() + position * static_cast<int>(kDialEntrySize), kDialEntrySize,
                record.begin());
    return DecodeDialEntry(record);
  }
  // Opens the directory screen, presses the keys and leaves with Esc; the screen as the Esc
  // found it. AtKey then counts the keys of this opening.
  const Screen& Run(const std::string& keys) {
    console_.at_key.clear();
    console_.Type(keys + kEsc);
    EXPECT_FALSE(RunDialingDirectory());
    EXPECT_EQ(WindowDepth(), 0);
    return AtKey();
  }
  // What went to the line since the last call.
  std::string Sent() {
    uart_->Pump();
    return std::exchange(modem_->sent, {});
  }
  std::string Row(int row) const { return console_.RowText(row); }
  // Columns first to last of a row.
  std::string Text(int row, int first, int last) const {
    return Row(row).substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
  }
  // A row of a screen kept at a key, as text.
  static std::string RowOf(const Screen& screen, int row) {
    std::string text;
    for (int col = 1; col <= Screen::kColumns; ++col) {
      text.push_back(static_cast<char>(screen.Get(col, row).ch));
    }
    return text;
  }
  // The screen as it was when the n-th key (from 0) was read; the last one for n = -1.
  const Screen& AtKey(int n = -1) const {
    return console_.at_key.at(n < 0 ? console_.at_key.size() - 1 : static_cast<size_t>(n));
  }
  // Marks are kept as positions in the order they were made.
  std::vector<int> Marks() const {
    const DirectoryView& v = View();
    return std::vector<int>(v.MarkedList.begin(), v.MarkedList.begin() + v.MarkedCount);
  }

  ScopedWorkDir work_dir_;
  DialingConsole console_;
  FakeModem* modem_ = nullptr;
  std::unique_ptr<ComTestUart> uart_;
};

}  // namespace harbelin
