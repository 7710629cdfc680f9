/*
 * Gathers the lines of a range of rows into one text and hands it to the file layer in a single
 * call; the screen dumps supply a function that reads the cells, and the raising forms wrap those
 * that return a status.
 */
#include "ui/screen_dump.h"

#include <string>

#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {

DosStatus TryWriteRowLines(std::string_view name, int first, int last,
                           const std::function<std::string(int)>& line_of) {
  std::string text;
  // With last below first nothing is added, and an empty text is still handed on.
  for (int row = first; row <= last; ++row) text += line_of(row) + "\r\n";
  return TryWriteWholeFile(name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

DosStatus TryDumpScreen(std::string_view name, int first, int last) {
  return TryWriteRowLines(name, first, last, [](int row) {
    return TrimRight(ScreenText(1, ScreenColumns(), row)) + " ";
  });
}

void DumpScreen(std::string_view name, int first, int last, SourcePlace where) {
  RaiseOnError(TryDumpScreen(name, first, last), name, where);
}

DosStatus TryDumpScreenFile(std::string_view name) {
  return TryDumpScreen(name, 1, 24);
}

void DumpScreenFile(std::string_view name, SourcePlace where) {
  RaiseOnError(TryDumpScreenFile(name), name, where);
}

}  // namespace harbelin
