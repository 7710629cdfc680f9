// Screen rows turned into text files: the screen dump and the free-form text box editor.
// Each comes in the two forms of the file layer: the Try form returns the DOS status of a
// failed file operation (for the caller to show in a box), the plain form raises it as the
// run-time error.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace harbelin {

// Writes rows first to last (1-based) to the file, replacing any file of that name: one line
// per row, its characters without trailing blanks, then one blank, CR and LF.
[[nodiscard]] DosStatus TryDumpScreen(std::string_view name, int first, int last);
void DumpScreen(std::string_view name, int first, int last,
                SourcePlace where = SourcePlace::current());

// The terminal's rows 1 to 24.
[[nodiscard]] DosStatus TryDumpScreenFile(std::string_view name);
void DumpScreenFile(std::string_view name, SourcePlace where = SourcePlace::current());

// Draws a double frame (x1, y1)-(x2, y2) in background * 16 + foreground and lets the user type
// freely inside it (text in the caller's output attribute; arrows, Home and End move the cursor
// inside the box) until F10. Then writes the box's rows from the first down to the last one
// holding text, trailing blanks removed, as CR LF lines to the file, replacing any file of that
// name. The caller's output window is put back; the box stays on the screen.
[[nodiscard]] DosStatus TryEditTextBox(int x1, int y1, int x2, int y2, uint8_t foreground,
                                       uint8_t background, std::string_view name);
void EditTextBox(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background,
                 std::string_view name, SourcePlace where = SourcePlace::current());

}  // namespace harbelin
