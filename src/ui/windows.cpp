/*
 * Draws boxes and text straight into the cell grid and keeps a stack of the windows that cover it.
 * Opening a window records the cells, attribute, cursor and output window on the stack before
 * anything is drawn; closing takes the last record off and puts all of it back. Box drawing and
 * closing share one pause between pairs of rows. The stack is shared by all callers, so windows
 * must be closed in reverse order of opening.
 */
#include "ui/windows.h"

#include <algorithm>
#include <string>

#include "platform/console/console.h"

namespace harbelin {

const uint8_t kBorderChars[kBorderStyles][8] = {
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // no visible frame
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA},  // double line
    {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3},  // single line
    {0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3},  // double horizontal, single vertical
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xC4, 0xD3, 0xBA},  // single horizontal, double vertical
    {0xDA, 0xC4, 0xB7, 0xBA, 0xBC, 0xCD, 0xD4, 0xB3},  // single top and left, double right/bottom
    {0xD6, 0xC4, 0xBF, 0xB3, 0xBE, 0xCD, 0xC8, 0xBA},  // double left and bottom, single top/right
    {0xF4, 0xF0, 0xF4, 0xB3, 0xF5, 0xF0, 0xF5, 0xB3},  // integral signs and triple bars
};

namespace {

// The stack grows at the back; the top window is the last element.
std::vector<WindowEntry> window_stack;
int screen_columns = Screen::kColumns;

void Pause() {
  if (ExplodeDelay != 0) Delay(ExplodeDelay);
}

// One line of a box: first, (width - 2) times middle, last.
std::string BoxLine(int x1, int x2, uint8_t first, uint8_t middle, uint8_t last) {
  std::string line(1, static_cast<char>(first));
  line.append(static_cast<size_t>(std::max(0, x2 - x1 - 1)), static_cast<char>(middle));
  line.push_back(static_cast<char>(last));
  return line;
}

// Cells were saved row by row, so with a width of 10 the third row of the rectangle starts at
// offset 20.
void RestoreRow(const WindowEntry& entry, int row) {
  const int width = entry.rect.x2 - entry.rect.x1 + 1;
  const Cell* saved = entry.saved.data() + static_cast<size_t>(row - entry.rect.y1) * width;
  for (int i = 0; i < width; ++i) Scr().Set(entry.rect.x1 + i, row, saved[i]);
}

}  // namespace

void InitScreen() {
  // Entries are dropped without putting their cells back, unlike CloseWindow.
  window_stack.clear();
  ExplodeDelay = 0;
  screen_columns = Screen::kColumns;
}

int WindowDepth() {
  return static_cast<int>(window_stack.size());
}

// The pointer leads into the stack's own storage, so opening or closing a window can leave it
// dangling.
const WindowEntry* WindowTop() {
  return window_stack.empty() ? nullptr : &window_stack.back();
}

int ScreenColumns() {
  return screen_columns;
}

void WriteAt(int col, int row, uint8_t attr, std::string_view text) {
  Screen& screen = Scr();
  const long cells = static_cast<long>(screen.Rows()) * Screen::kColumns;
  long index = static_cast<long>(row - 1) * Screen::kColumns + (col - 1);
  for (char c : text) {
    // Cells outside the grid are skipped but still counted, so text that starts before the first
    // cell shows its later characters in their right places.
    if (index >= 0 && index < cells) {
      screen.Set(static_cast<int>(index % Screen::kColumns) + 1,
                 static_cast<int>(index / Screen::kColumns) + 1,
                 Cell{static_cast<uint8_t>(c), attr});
    }
    ++index;
  }
}

// Ten characters between columns 20 and 60 start at 20 + (41 - 10) / 2 = 35. Text wider than the
// span is not clipped and runs over both ends.
void WriteCentered(int left, int right, int row, uint8_t attr, std::string_view text) {
  WriteAt(left + (right - left + 1 - static_cast<int>(text.size())) / 2, row, attr, text);
}

void WriteScreenCentered(int row, uint8_t foreground, uint8_t background, std::string_view text) {
  WriteAt((80 - static_cast<int>(text.size())) / 2, row,
          static_cast<uint8_t>(background * 16 + foreground), text);
}

void GotoAbsolute(int col, int row) {
  const Rect window = Scr().Window();
  Scr().GotoXY(col - window.x1 + 1, row - window.y1 + 1);
}

void PaintAttr(int left, int right, int row, uint8_t attr) {
  Screen& screen = Scr();
  for (int col = left; col <= right; ++col) {
    screen.Set(col, row, Cell{screen.Get(col, row).ch, attr});
  }
}

void DrawBox(int x1, int y1, int x2, int y2, uint8_t attr, int style) {
  // A style outside 0 to 7 takes the nearest valid one, which keeps the table lookup in bounds.
  const uint8_t* c = kBorderChars[std::clamp(style, 0, kBorderStyles - 1)];
  const std::string interior = BoxLine(x1, x2, c[7], ' ', c[3]);
  // For rows 1 to 5, k = 2 draws row 3 twice, then k = 1 draws rows 2 and 4; the frame's own rows
  // 1 and 5 follow after the loop.
  for (int k = (y2 - y1) / 2; k >= 1; --k) {
    WriteAt(x1, y1 + k, attr, interior);
    WriteAt(x1, y2 - k, attr, interior);
    Pause();
  }
  WriteAt(x1, y1, attr, BoxLine(x1, x2, c[0], c[1], c[2]));
  WriteAt(x1, y2, attr, BoxLine(x1, x2, c[6], c[5], c[4]));
}

void PushWindow(int x1, int y1, int x2, int y2) {
  Screen& screen = Scr();
  WindowEntry entry{screen.attr,     Rect{x1, y1, x2, y2}, screen.WhereX(),
                    screen.WhereY(), screen.Window(),      {}};
  entry.saved.reserve(static_cast<size_t>(std::max(0, x2 - x1 + 1)) *
                      static_cast<size_t>(std::max(0, y2 - y1 + 1)));
  // RestoreRow computes its offsets from this order, row by row and left to right.
  for (int row = y1; row <= y2; ++row) {
    for (int col = x1; col <= x2; ++col) entry.saved.push_back(screen.Get(col, row));
  }
  window_stack.push_back(std::move(entry));
  screen.SetWindow(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

void OpenWindow(int x1, int y1, int x2, int y2, uint8_t attr, int style) {
  // The push must come first: it records the caller's attribute and the cells that the next two
  // calls overwrite.
  PushWindow(x1, y1, x2, y2);
  SetTextAttr(attr);
  DrawBox(x1, y1, x2, y2, attr, style);
}

void CloseWindow() {
  if (window_stack.empty()) return;
  const WindowEntry entry = std::move(window_stack.back());
  window_stack.pop_back();
  Screen& screen = Scr();
  screen.SetWindow(entry.window.x1, entry.window.y1, entry.window.x2, entry.window.y2);
  screen.attr = entry.attribute;
  const Rect& r = entry.rect;
  // With an odd number of rows the last pass restores the middle row twice, which changes nothing.
  for (int i = 0; i <= (r.y2 - r.y1) / 2; ++i) {
    RestoreRow(entry, r.y1 + i);
    RestoreRow(entry, r.y2 - i);
    Pause();
  }
  // The saved cursor is relative to the earlier output window, so that window has to be back in
  // force first.
  screen.GotoXY(entry.cursor_x, entry.cursor_y);
}

void SaveAndClearScreen() {
  // Style 0 has blanks for a frame, so the outermost rows and columns, which lie outside the
  // output window, are blanked too.
  OpenWindow(1, 1, 80, 25, 0x0F, 0);
  ClrScr();
}

void ShowMessage(std::string_view text) {
  OpenWindow(20, 12, 60, 14, 0x1F, 5);
  WriteCentered(20, 60, 13, 0x1F, text);
}

}  // namespace harbelin
