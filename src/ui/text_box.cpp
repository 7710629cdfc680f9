/*
 * Runs a small editor whose only text store is the screen itself: keys are written straight into
 * the output window, and on F10 the cells are read back and handed to TryWriteRowLines. No line
 * lengths are kept, so trailing blanks cannot be told from unused cells.
 */
#include "ui/text_box.h"

#include <string>

#include "platform/console/console.h"
#include "ui/line_input.h"
#include "ui/screen_dump.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;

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

TextBoxResult EditTextBox(int x1, int y1, int x2, int y2, uint8_t foreground, uint8_t background,
                          std::string_view name) {
  const Rect saved_window = Scr().Window();
  DrawBox(x1, y1, x2, y2, static_cast<uint8_t>(background * 16 + foreground), 1);
  Window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
  const int width = x2 - x1 - 1, height = y2 - y1 - 1;
  // key is declared outside the loop because the key that ended it decides below between leaving
  // and writing.
  ExtKey key = ReadExtKey();
  for (; key.character != kEsc && !(key.character == 0 && key.scan == scan::kF10);
       key = ReadExtKey()) {
    if (key.character == 0) {
      MoveInBox(key.scan, width, height);
    } else if (key.character == kEnter) {
      WriteLine();
    } else if (key.character == kBackspace) {
      Write("\b \b");
    } else {
      Scr().Put(key.character);  // 7 rings the bell and 10 moves down, as text output does
    }
  }
  // The caller's window is put back before the exits split, so Esc and F10 both restore it.
  Window(saved_window.x1, saved_window.y1, saved_window.x2, saved_window.y2);
  if (key.character == kEsc) return {};

  auto row_text = [&](int row) { return TrimRight(ScreenText(x1 + 1, x2 - 1, row)); };
  // Looks for the last row with text, from the bottom up. With y1 5, y2 10 and text on row 7
  // alone, last goes from 9 to 7 and rows 6 and 7 are written. In an empty box it stops at y1, and
  // the file gets no lines.
  int last = y2 - 1;
  while (last > y1 && row_text(last).empty()) --last;
  return {true, TryWriteRowLines(name, y1 + 1, last, row_text)};
}

}  // namespace harbelin
