// The fixture of the setup screens' tests: the in-memory console over a screen filled with a
// pattern (so that what a screen leaves behind shows), a fresh directory holding the default
// "harbelin.cnf" and "harbelin.exp", the defaults in force and no border selection plugged in.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "config/config_record.h"
#include "config/protocol_file.h"
#include "setup/setup_screen.h"
#include "support/snapshot_console.h"
#include "support/work_dir.h"
#include "ui/windows.h"

namespace harbelin {

class SetupTest : public ::testing::Test {
 protected:
  SetupTest() {
    SetConsole(&console);
    InitScreen();
    Config() = DefaultConfig();
    std::array<uint8_t, kConfigRecordSize> image{};
    EncodeConfig(Config(), image);
    WriteWholeFile(kConfigFileName, std::string(image.begin(), image.end()));
    std::array<uint8_t, kProtocolEntrySize> entry{};
    EncodeProtocol(PlaceholderProtocol(), entry);
    std::string table;
    for (size_t i = 0; i < kProtocolCount; ++i) table.append(entry.begin(), entry.end());
    WriteWholeFile(kProtocolFileName, table);
    FillScreen(console.screen(), '.', 0x07);
    SetTextAttr(0x07);
  }
  ~SetupTest() override {
    InitScreen();
    SetConsole(nullptr);
  }

  // Columns first to last of a row of a screen kept at a key read.
  static std::string Cells(const Screen& screen, int row, int first = 1, int last = 80) {
    std::string text;
    for (int col = first; col <= last; ++col)
      text.push_back(static_cast<char>(screen.Get(col, row).ch));
    return text;
  }
  // The prompt window's line as it stood when the n-th key from the end was read (1: the last).
  std::string PromptAtKey(size_t from_end = 1) const {
    return Cells(console.at_keys[console.at_keys.size() - from_end], 22, 4, 74);
  }
  // A text with the blanks at its end cut off.
  static std::string Trimmed(const std::string& text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Columns first to last of a row of the screen as it stands.
  std::string Text(int row, int first = 1, int last = 80) {
    return Cells(console.screen(), row, first, last);
  }

  ScopedWorkDir work_dir_;
  SnapshotConsole console;
};

}  // namespace harbelin
