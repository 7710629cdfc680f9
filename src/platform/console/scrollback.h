// The rows that have scrolled off the top of the terminal's output window, oldest first, each
// with its characters and attributes. A ring of at most Capacity() rows of 80 cells: once full,
// every new row pushes the oldest out, so the memory stays bounded whatever a board sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/console/screen.h"

namespace harbelin {

class Scrollback {
 public:
  static constexpr size_t kDefaultRows = 10000;
  static constexpr int kWidth = Screen::kColumns;

  explicit Scrollback(size_t capacity = kDefaultRows) : capacity_(capacity) {}

  // Keeps a row of kWidth cells as the newest.
  void Push(const Cell* row);

  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }
  // Row i of the kept ones, 0 the oldest, kWidth cells.
  const Cell* Row(size_t i) const { return &cells_[((first_ + i) % capacity_) * kWidth]; }
  // Rows pushed since the start, kept or since pushed out: a reader that remembers a row by
  // Pushed() - Size() + i still finds it after newer rows came.
  uint64_t Pushed() const { return pushed_; }

 private:
  size_t capacity_;
  std::vector<Cell> cells_;  // grows as rows come, up to capacity_ rows
  size_t first_ = 0, size_ = 0;
  uint64_t pushed_ = 0;
};

}  // namespace harbelin
