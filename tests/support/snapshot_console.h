// The in-memory console that keeps a copy of the grid at every pause (so that tests see in which
// order a box was drawn) and at every key read (so that they see what a dialog showed while it
// waited), and filling the grid with a pattern (so that what a screen leaves behind shows).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/console/memory_console.h"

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

// Fills every cell of the screen with one character and attribute.
inline void FillScreen(Screen& screen, char ch, uint8_t attr) {
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int col = 1; col <= Screen::kColumns; ++col) {
      screen.Set(col, row, Cell{static_cast<uint8_t>(ch), attr});
    }
  }
}

}  // namespace harbelin
