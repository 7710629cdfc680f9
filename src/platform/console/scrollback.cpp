#include "platform/console/scrollback.h"

#include <algorithm>

namespace harbelin {

void Scrollback::Push(const Cell* row) {
  if (capacity_ == 0) return;
  ++pushed_;
  if (size_ < capacity_) {
    // Room is taken as rows come, so that a short session costs little; the ring's own size is
    // never exceeded.
    if (cells_.size() == cells_.capacity()) {
      cells_.reserve(
          std::min(capacity_ * kWidth, std::max<size_t>(cells_.size() * 2, 64 * kWidth)));
    }
    cells_.insert(cells_.end(), row, row + kWidth);
    ++size_;
    return;
  }
  std::copy(row, row + kWidth, &cells_[first_ * kWidth]);
  first_ = (first_ + 1) % capacity_;
}

}  // namespace harbelin
