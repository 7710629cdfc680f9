// The text of an escape sequence as the capture file keeps it: the bytes taken from the line
// for it, bounded. A longer sequence keeps its first kMax - 1 bytes and its final byte, so that
// the capture file still holds a closed sequence and the text after it reads as text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace harbelin {

class SequenceText {
 public:
  static constexpr size_t kMax = 255;

  void Clear() { length_ = 0; }
  // A byte inside the sequence: kept while room remains for the final byte.
  void Append(uint8_t b) {
    if (length_ < kMax - 1) text_[length_++] = static_cast<char>(b);
  }
  // The byte that ends the sequence; Append always leaves room for it.
  void AppendFinal(uint8_t b) { text_[length_++] = static_cast<char>(b); }

  std::string_view View() const { return std::string_view(text_.data(), length_); }
  bool Empty() const { return length_ == 0; }

 private:
  std::array<char, kMax> text_{};
  size_t length_ = 0;
};

}  // namespace harbelin
