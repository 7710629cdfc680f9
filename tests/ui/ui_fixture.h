// A snapshot console (support/snapshot_console.h) installed for the test's life, with a fresh
// window stack.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/snapshot_console.h"
#include "support/work_dir.h"
#include "ui/windows.h"

namespace harbelin {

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
  void Fill(char ch, uint8_t attr) { FillScreen(console.screen(), ch, attr); }

  SnapshotConsole console;
};

// A UiTest that runs in a fresh empty directory of its own.
class UiFileTest : public UiTest {
 private:
  ScopedWorkDir work_dir_;
};

}  // namespace harbelin
