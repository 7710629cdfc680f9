// The macro file "harbelin.mac": ten 60-byte records, the texts of Shift-F1 to Shift-F10.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/pstring.h"

namespace harbelin {

using MacroText = PString<59>;
inline constexpr size_t kMacroRecordSize = MacroText::kBytes;
inline constexpr int kMacroCount = 10;
inline constexpr std::string_view kMacroFileName = "harbelin.mac";

// Creates the file with ten empty macros. A file that cannot be created raises the run-time
// error.
void CreateMacroFile();

// Reads or writes macro number (1 to 10, record number - 1) of the existing file. A number
// outside 1 to 10 or a file too short for it fails with 100; text stays unchanged on failure.
[[nodiscard]] DosStatus ReadMacro(int number, MacroText& text);
[[nodiscard]] DosStatus WriteMacro(int number, const MacroText& text);

}  // namespace harbelin
