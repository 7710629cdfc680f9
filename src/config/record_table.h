// A file of Count records of Size bytes each, all of one kind, each encoded and decoded by the
// record's own pair of functions: the dialing directory, the protocol table, the macros (the
// borders next). A record number beyond Count is refused as a read error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace harbelin {

template <typename Record, size_t Size, size_t Count,
          void (*Encode)(const Record&, std::span<uint8_t, Size>),
          Record (*Decode)(std::span<const uint8_t, Size>)>
class RecordTable {
 public:
  using Records = std::array<Record, Count>;

  // Creates (or empties) the file with every record a copy of `each`.
  [[nodiscard]] static DosStatus Create(std::string_view file, const Record& each,
                                        Privacy privacy = Privacy::kShared) {
    Image image{};
    for (size_t i = 0; i < Count; ++i) Encode(each, RecordOf(image, i));
    return CreateRecords(file, Size, image, privacy);
  }

  [[nodiscard]] static DosStatus ReadAll(std::string_view file, Records& records) {
    Image image{};
    DosStatus status = ReadRecords(file, Size, 0, image);
    if (!status.ok()) return status;
    for (size_t i = 0; i < Count; ++i) records[i] = Decode(RecordOf(image, i));
    return status;
  }

  [[nodiscard]] static DosStatus WriteAll(std::string_view file, const Records& records) {
    Image image{};
    for (size_t i = 0; i < Count; ++i) Encode(records[i], RecordOf(image, i));
    return WriteRecords(file, Size, 0, image);
  }

  [[nodiscard]] static DosStatus Read(std::string_view file, size_t index, Record& record) {
    if (index >= Count) return {dos_error::kDiskReadError};
    std::array<uint8_t, Size> image{};
    DosStatus status = ReadRecords(file, Size, static_cast<uint32_t>(index), image);
    if (status.ok()) record = Decode(image);
    return status;
  }

  [[nodiscard]] static DosStatus Write(std::string_view file, size_t index, const Record& record) {
    if (index >= Count) return {dos_error::kDiskReadError};
    std::array<uint8_t, Size> image{};
    Encode(record, image);
    return WriteRecords(file, Size, static_cast<uint32_t>(index), image);
  }

 private:
  using Image = std::array<uint8_t, Size * Count>;
  static std::span<uint8_t, Size> RecordOf(Image& image, size_t i) {
    return std::span(image).subspan(i * Size).template first<Size>();
  }
};

}  // namespace harbelin
