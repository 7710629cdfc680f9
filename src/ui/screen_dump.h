// Screen rows turned into text files. The dump comes in the two forms of the file layer: the Try
// form returns the DOS status of a failed file operation (for the caller to show in a box), the
// plain form raises it as the run-time error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace harbelin {

// Writes rows first to last as CR LF lines to the file, replacing any file of that name whole
// or not at all (TryWriteWholeFile); each line is what line_of gives for its row.
[[nodiscard]] DosStatus TryWriteRowLines(std::string_view name, int first, int last,
                                         const std::function<std::string(int)>& line_of);

// Writes rows first to last (1-based) to the file, replacing any file of that name: one line
// per row, its characters without trailing blanks, then one blank, CR and LF.
[[nodiscard]] DosStatus TryDumpScreen(std::string_view name, int first, int last);
void DumpScreen(std::string_view name, int first, int last,
                SourcePlace where = SourcePlace::current());

// The terminal's rows 1 to 24.
[[nodiscard]] DosStatus TryDumpScreenFile(std::string_view name);
void DumpScreenFile(std::string_view name, SourcePlace where = SourcePlace::current());

}  // namespace harbelin
