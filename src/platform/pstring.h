// The length-prefixed string of the stored records (string[N]: a length byte and N character
// bytes, at most 255 characters), and the little-endian field encoding of those records.
// Records are always encoded field by field through these helpers, never by copying a struct.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fatal.h"

namespace harbelin {

template <size_t N>
class PString {
  static_assert(N >= 1 && N <= 255, "a length byte counts at most 255 characters");

 public:
  static constexpr size_t kCapacity = N;
  static constexpr size_t kBytes = N + 1;  // the size of the field in a record

  constexpr PString() = default;
  // Texts longer than N are cut to their first N characters.
  constexpr explicit PString(std::string_view text) { *this = text; }
  // The character bytes behind the new text are zeroed, so that what is written is
  // deterministic.
  constexpr PString& operator=(std::string_view text) {
    length_ = static_cast<uint8_t>(std::min(text.size(), N));
    chars_.fill(0);
    std::copy_n(text.begin(), length_, chars_.begin());
    return *this;
  }

  constexpr size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr std::string_view view() const { return {chars_.data(), length_}; }
  std::string str() const { return std::string(view()); }

  // Equality compares the texts; the bytes behind them do not count.
  constexpr bool operator==(const PString& other) const { return view() == other.view(); }
  constexpr bool operator==(std::string_view text) const { return view() == text; }

  // The field image: the length byte, then all N character bytes as they are held.
  constexpr void EncodeTo(std::span<uint8_t, kBytes> out) const {
    out[0] = length_;
    for (size_t i = 0; i < N; ++i) out[1 + i] = static_cast<uint8_t>(chars_[i]);
  }
  // Keeps the bytes behind the text as they were stored, so that an unchanged record is written
  // back byte for byte. A damaged length byte above N reads as N.
  static constexpr PString DecodeFrom(std::span<const uint8_t, kBytes> in) {
    PString s;
    s.length_ = std::min<uint8_t>(in[0], static_cast<uint8_t>(N));
    for (size_t i = 0; i < N; ++i) s.chars_[i] = static_cast<char>(in[1 + i]);
    return s;
  }

 private:
  uint8_t length_ = 0;
  std::array<char, N> chars_{};
};

// Little-endian 16-bit fields at a byte offset.
inline uint16_t GetU16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline int16_t GetI16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int16_t>(GetU16(bytes, offset));
}
inline void PutU16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}
inline void PutI16(std::span<uint8_t> bytes, size_t offset, int16_t value) {
  PutU16(bytes, offset, static_cast<uint16_t>(value));
}

namespace field_detail {
// Running past a record's end is a broken layout, never a property of the data read.
[[noreturn]] inline void Overrun(SourcePlace where = SourcePlace::current()) {
  Fatal("record layout runs past the end of its buffer", where);
}
}  // namespace field_detail

// Writes a record's fields one after the other into its byte image. Field takes every kind of
// field, as FieldReader's does, so that one field list (EncodeFields, DecodeFields) serves both.
class FieldWriter {
 public:
  explicit FieldWriter(std::span<uint8_t> out) : out_(out) {}

  void Field(uint8_t value) { U8(value); }
  void Field(char value) { U8(static_cast<uint8_t>(value)); }
  // Booleans are stored as 1 and 0.
  void Field(bool value) { U8(value ? 1 : 0); }
  void Field(uint16_t value) { PutU16(Take(2), 0, value); }
  void Field(int16_t value) { PutI16(Take(2), 0, value); }
  template <size_t N>
  void Field(const std::array<uint8_t, N>& bytes) {
    std::ranges::copy(bytes, Take(N).begin());
  }
  template <size_t N>
  void Field(const PString<N>& text) {
    text.EncodeTo(Take(N + 1).template first<N + 1>());
  }

  // Bytes written so far.
  size_t offset() const { return pos_; }

 private:
  void U8(uint8_t value) { Take(1)[0] = value; }
  std::span<uint8_t> Take(size_t n) {
    if (pos_ + n > out_.size()) field_detail::Overrun();
    auto part = out_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  std::span<uint8_t> out_;
  size_t pos_ = 0;
};

// Reads a record's fields one after the other from its byte image.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> in) : in_(in) {}

  void Field(uint8_t& value) { value = Take(1)[0]; }
  void Field(char& value) { value = static_cast<char>(Take(1)[0]); }
  // Any byte other than 0 reads as true.
  void Field(bool& value) { value = Take(1)[0] != 0; }
  void Field(uint16_t& value) { value = GetU16(Take(2), 0); }
  void Field(int16_t& value) { value = GetI16(Take(2), 0); }
  template <size_t N>
  void Field(std::array<uint8_t, N>& bytes) {
    std::ranges::copy(Take(N), bytes.begin());
  }
  template <size_t N>
  void Field(PString<N>& text) {
    text = PString<N>::DecodeFrom(Take(N + 1).template first<N + 1>());
  }

  size_t offset() const { return pos_; }

 private:
  std::span<const uint8_t> Take(size_t n) {
    if (pos_ + n > in_.size()) field_detail::Overrun();
    auto part = in_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  std::span<const uint8_t> in_;
  size_t pos_ = 0;
};

// A record's field list is one generic callable, fields(walker, record), that hands each field
// in order to walker.Field: encoding and decoding walk the same list, which must fill the
// record's Size bytes exactly.
template <typename Record, size_t Size, typename Fields>
void EncodeFields(const Fields& fields, const Record& record, std::span<uint8_t, Size> image) {
  FieldWriter writer(image);
  fields(writer, record);
  Check(writer.offset() == Size, "record layout shorter than its record");
}
template <typename Record, size_t Size, typename Fields>
Record DecodeFields(const Fields& fields, std::span<const uint8_t, Size> image) {
  FieldReader reader(image);
  Record record;
  fields(reader, record);
  Check(reader.offset() == Size, "record layout shorter than its record");
  return record;
}

}  // namespace harbelin
