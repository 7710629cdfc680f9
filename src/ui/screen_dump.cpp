#include "ui/screen_dump.h"

#include <string>

#include "platform/console/console.h"
#include "ui/line_input.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

// Writes the lines and closes the file; the first failure is the result.
template <typename LineOf>
DosStatus WriteLines(std::string_view name, int first, int last, LineOf line_of) {
  TextFile file;
  DosStatus status = file.TryCreate(name);
  for (int row = first; status.ok() && row <= last; ++row) status = file.TryWriteLine(line_of(row));
  if (file.IsOpen()) {
    if (DosStatus closed = file.TryClose(); status.ok()) status = closed;
  }
  return status;
}

// Moves the cursor inside the output window; Home, End and the arrows never wrap.
void MoveInBox(uint8_t scan_code, int width, int height) {
  const int x = WhereX(), y = WhereY();
  switch (scan_code) {
    case scan::kUp:
      if (y > 1) GotoXY(x, y - 1);
      break;
    case scan::kDown:
      if (y < height) GotoXY(x, y + 1);
      break;
    case scan::kLeft:
      if (x > 1) GotoXY(x - 1, y);
      break;
    case scan::kRight:
      if (x < width) GotoXY(x + 1, y);
      break;
    case scan::kHome:
      GotoXY(1, y);
      break;
    case scan::kEnd:
      GotoXY(width - 1, y);
      break;
  }
}

}  // namespace

DosStatus TryDumpScreen(std::string_view name, int first, int last) {
  return WriteLines(name, first, last,
                    [](int row) { return TrimRight(ScreenText(1, ScreenColumns(), row)) + " "; });
}

void DumpScreen(std::string_view name, int first, int last, SourcePlace where) {
  RaiseOnError(TryDumpScreen(name, first, last), where);
}

DosStatus TryDumpScreenFile(std::string_view name) {
  return TryDumpScreen(name, 1, 24);
}

void DumpScreenFile(std::string_view name, SourcePlace where) {
  RaiseOnError(TryDumpScreenFile(name), where);
}

DosStatus TryEditTextBox(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background,
                         std::string_view name) {
  constexpr uint8_t kBackspace = 8, kEnter = 13;
  const Rect saved_window = Scr().Window();
  DrawBox(x1, y1, x2, y2, static_cast<uint8_t>(background * 16 + foreground), 1);
  Window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  const int width = x2 - x1 - 1, height = y2 - y1 - 1;
  for (ExtKey key = ReadExtKey(); !(key.character == 0 && key.scan == scan::kF10);
       key = ReadExtKey()) {
    if (key.character == 0) {
      MoveInBox(key.scan, width, height);
    } else if (key.character == kEnter) {
      WriteLine();
    } else if (key.character == kBackspace) {
      Write("\b \b");
    } else {
      Scr().Put(key.character);
    }
  }
  Window(saved_window.x1, saved_window.y1, saved_window.x2, saved_window.y2);

  auto row_text = [&](int row) { return TrimRight(ScreenText(x1 + 1, x2 - 1, row)); };
  int last = y2 - 1;
  while (last > y1 && row_text(last).empty()) --last;
  return WriteLines(name, y1 + 1, last, row_text);
}

void EditTextBox(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background,
                 std::string_view name, SourcePlace where) {
  RaiseOnError(TryEditTextBox(x1, y1, x2, y2, foreground, background, name), where);
}

}  // namespace harbelin
