// A first-in, first-out queue of bytes: appended at the back, taken from the front. The line
// devices keep what they received and what waits for the network in these.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace harbelin {

class ByteQueue {
 public:
  size_t size() const { return bytes_.size() - head_; }
  bool empty() const { return head_ == bytes_.size(); }
  const uint8_t* data() const { return bytes_.data() + head_; }

  void Append(const uint8_t* p, size_t n) {
    if (empty()) Clear();
    bytes_.insert(bytes_.end(), p, p + n);
  }
  void Append(std::string_view text) {
    Append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  void Push(uint8_t b) {
    if (empty()) Clear();
    bytes_.push_back(b);
  }

  // Copies up to n bytes from the front into out and removes them; returns how many.
  size_t Take(uint8_t* out, size_t n) {
    n = std::min(n, size());
    if (n > 0) std::memcpy(out, data(), n);
    Drop(n);
    return n;
  }
  // Removes n bytes (at most size()) from the front.
  void Drop(size_t n) {
    head_ += std::min(n, size());
    if (empty()) {
      Clear();
    } else if (head_ >= kCompactAt && head_ * 2 >= bytes_.size()) {
      // A queue that never quite empties would otherwise only ever grow.
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }
  void Clear() {
    bytes_.clear();
    head_ = 0;
  }

 private:
  static constexpr size_t kCompactAt = 4096;
  std::vector<uint8_t> bytes_;
  size_t head_ = 0;
};

}  // namespace harbelin
