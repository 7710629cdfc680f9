// A memory console installed for the test's life, with a fresh window stack, that keeps a copy
// of the grid at every pause (so that tests see in which order a box was drawn) and at every key
// read (so that they see what a dialog showed while it waited).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/memory_console.h"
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
 protected:
  UiFileTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("harbelin_ui_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        old_(std::filesystem::current_path()) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~UiFileTest() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  static void WriteFile(const std::string& name, std::string_view bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path dir_, old_;
};

}  // namespace harbelin
