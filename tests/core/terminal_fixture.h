// The fixture of the terminal core's tests: a temporary working directory, the in-memory
// console and a synchronous UART on COM 2 with the driver installed, the modules started as the
// program starts them, the defaults in force.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "core/modules.h"
#include "core/terminal.h"
#include "platform/console/memory_console.h"
#include "platform/exit_hooks.h"
#include "serial/com.h"
#include "serial/com_ports.h"
#include "session/terminal_state.h"
#include "support/test_line.h"
#include "support/work_dir.h"
#include "ui/windows.h"

namespace harbelin {

using namespace std::string_literals;
namespace fs = std::filesystem;

// The in-memory console, recording the screen each time a key is read.
class HookedConsole : public MemoryConsole {
 public:
  std::vector<std::string> top_row_at_key;            // row 1 each time a key is read
  std::vector<std::vector<std::string>> rows_at_key;  // and every row
  uint8_t ReadKey() override {
    top_row_at_key.push_back(RowText(1));
    std::vector<std::string>& rows = rows_at_key.emplace_back();
    for (int row = 1; row <= screen_.Rows(); ++row) rows.push_back(RowText(row));
    return MemoryConsole::ReadKey();
  }
  // Whether the text was on a row of the screen when some key was read.
  bool ShownAtAKey(std::string_view text) const {
    for (const std::vector<std::string>& rows : rows_at_key) {
      for (const std::string& row : rows) {
        if (row.find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
};

// An extended key as the console gives it and as the line receives it: 0, then its scan code.
inline std::string ExtBytes(uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

class TerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    SetConsole(&console_);
    StartModules();
    Config() = DefaultConfig();
    auto device = std::make_unique<TestLine>();
    line_ = device.get();
    uart_ = std::make_unique<ComTestUart>(com_attach_uart(2, std::move(device)));
    uint16_t result = 0;
    ASSERT_EQ(com_install(2, result), 0);
    ResetTerminalState();
    Window(1, 1, 80, 24);
    SetTextAttr(0x07);
  }
  void TearDown() override {
    RunExitChain(ExitState{});  // the module starts' hooks, as at the program's end
    ResetComDriver();
    com_reset_ports();
    SetConsole(nullptr);
  }

  // The board sends bytes; the loop runs until it has shown them and served every key.
  void Receive(const std::string& bytes) {
    line_->incoming += bytes;
    Run();
  }
  void Run() {
    for (int guard = 0; guard < 100000; ++guard) {
      uart_->Pump();
      if (com_rx_empty() && console_.PendingKeys() == 0 && !TheTerminal.MenuRequest) break;
      TerminalPass();
    }
    uart_->Pump();
  }
  std::string Sent() {
    uart_->Pump();
    std::string sent = line_->sent;
    line_->sent.clear();
    return sent;
  }
  Cell At(int col, int row) { return Scr().Get(col, row); }

  ScopedWorkDir work_dir_;
  HookedConsole console_;
  TestLine* line_ = nullptr;
  std::unique_ptr<ComTestUart> uart_;
};

}  // namespace harbelin
