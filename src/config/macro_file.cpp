#include "config/macro_file.h"

#include <array>

namespace harbelin {
namespace {

static_assert(kMacroRecordSize == 60);

bool ValidNumber(int number) {
  return number >= 1 && number <= kMacroCount;
}

}  // namespace

void CreateMacroFile() {
  std::array<uint8_t, kMacroRecordSize * kMacroCount> image{};
  for (int i = 0; i < kMacroCount; ++i) {
    MacroText().EncodeTo(std::span(image).subspan(i * kMacroRecordSize).first<kMacroRecordSize>());
  }
  RaiseOnError(CreateRecords(kMacroFileName, kMacroRecordSize, image));
}

DosStatus ReadMacro(int number, MacroText& text) {
  if (!ValidNumber(number)) return {dos_error::kDiskReadError};
  std::array<uint8_t, kMacroRecordSize> image{};
  DosStatus status =
      ReadRecords(kMacroFileName, kMacroRecordSize, static_cast<uint32_t>(number - 1), image);
  if (status.ok()) text = MacroText::DecodeFrom(image);
  return status;
}

DosStatus WriteMacro(int number, const MacroText& text) {
  if (!ValidNumber(number)) return {dos_error::kDiskReadError};
  std::array<uint8_t, kMacroRecordSize> image{};
  text.EncodeTo(image);
  return WriteRecords(kMacroFileName, kMacroRecordSize, static_cast<uint32_t>(number - 1), image);
}

}  // namespace harbelin
