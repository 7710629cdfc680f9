// A memory console installed for the test's life, with a fresh window stack, that keeps a copy
// of the grid at every pause (so that tests see in which order a box was drawn) and at every key
// read (so that they see what a dialog showed while it waited).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "support/work_dir.h"
#include "ui/windows.h"

namespace harbelin {

class SnapshotConsole : public MemoryConsole {
 public:
  void Delay(unsigned ms) override {
    snapshots.push_back(screen_);
    MemoryConsole::Delay(ms);
  }
  uint8_t ReadKey() override {
    at_keys.push_back(screen_);
    return MemoryConsole::ReadKey();
  }
  std::vector<Screen> snapshots;
  std::vector<Screen> at_keys;
};

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    SetConsole(&console);
    InitScreen();
  }
  ~UiTest() override {
    InitScreen();
    SetConsole(nullptr);
  }

  // The characters of a row between two columns, inclusive.
  std::string Text(int row, int first = 1, int last = 80) const {
    return console.RowText(row).substr(first - 1, last - first + 1);
  }
  // Fills every cell of the screen with one character and attribute.
  void Fill(char ch, uint8_t attr) {
    for (int row = 1; row <= console.screen().Rows(); ++row) {
      for (int col = 1; col <= Screen::kColumns; ++col) {
        console.screen().Set(col, row, Cell{static_cast<uint8_t>(ch), attr});
      }
    }
  }

  SnapshotConsole console;
};

// A UiTest that runs in a fresh empty directory of its own.
class UiFileTest : public UiTest {
 private:
  ScopedWorkDir work_dir_;
};

}  // namespace harbelin
