#include "config/macro_file.h"

#include "config/record_table.h"

namespace harbelin {
namespace {

static_assert(kMacroRecordSize == 60);

void EncodeMacro(const MacroText& text, std::span<uint8_t, kMacroRecordSize> image) {
  text.EncodeTo(image);
}
MacroText DecodeMacro(std::span<const uint8_t, kMacroRecordSize> image) {
  return MacroText::DecodeFrom(image);
}

using MacroFile = RecordTable<MacroText, kMacroRecordSize, kMacroCount, EncodeMacro, DecodeMacro>;

}  // namespace

void CreateMacroFile() {
  RaiseOnError(MacroFile::Create(kMacroFileName, MacroText()), kMacroFileName);
}

// Macro n is record n - 1; 0 wraps far beyond the table and is refused with the others.
DosStatus ReadMacro(int number, MacroText& text) {
  return MacroFile::Read(kMacroFileName, static_cast<size_t>(number - 1), text);
}

DosStatus WriteMacro(int number, const MacroText& text) {
  return MacroFile::Write(kMacroFileName, static_cast<size_t>(number - 1), text);
}

}  // namespace harbelin
