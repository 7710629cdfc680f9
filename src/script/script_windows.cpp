#include "script/script_windows.h"

#include <vector>

#include "platform/console/console.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

struct ScriptWindow {
  bool preserve = false;  // a saved screen on the window stack, else a message box
  Rect rect{};
  std::vector<Cell> box;    // the box's own cells, row by row
  std::vector<Cell> under;  // what lies under it while it is shown
  bool shown = true;
};

// Oldest first. The message boxes above the last #PRESERVE lie over the terminal; those under
// it are part of the screen that #PRESERVE saved.
std::vector<ScriptWindow> windows;

std::vector<Cell> CellsOf(const Rect& rect) {
  std::vector<Cell> cells;
  for (int row = rect.y1; row <= rect.y2; ++row) {
    for (int col = rect.x1; col <= rect.x2; ++col) cells.push_back(Scr().Get(col, row));
  }
  return cells;
}

void PutCells(const Rect& rect, const std::vector<Cell>& cells) {
  size_t i = 0;
  for (int row = rect.y1; row <= rect.y2; ++row) {
    for (int col = rect.x1; col <= rect.x2; ++col) Scr().Set(col, row, cells[i++]);
  }
}

// The first of the boxes that lie over the terminal.
size_t FirstOverTerminal() {
  size_t first = windows.size();
  while (first > 0 && !windows[first - 1].preserve) --first;
  return first;
}

}  // namespace

void ShowScriptMessage(std::string_view text) {
  ShowMessageBoxes();
  // Drawn as any message box is, then taken off the window stack, which puts back the output
  // window, cursor and attribute in force before.
  ShowMessage(text);
  ScriptWindow window;
  window.rect = WindowTop()->rect;
  window.under = WindowTop()->saved;
  window.box = CellsOf(window.rect);
  CloseWindow();
  PutCells(window.rect, window.box);
  windows.push_back(std::move(window));
}

void PreserveScreen() {
  ShowMessageBoxes();  // the saved screen holds the boxes as they are seen
  SaveAndClearScreen();
  ScriptWindow window;
  window.preserve = true;
  windows.push_back(std::move(window));
}

void CloseScriptWindow() {
  if (windows.empty()) return;
  ShowMessageBoxes();
  const ScriptWindow& top = windows.back();
  if (top.preserve) {
    CloseWindow();
  } else {
    PutCells(top.rect, top.under);
  }
  windows.pop_back();
}

void HideMessageBoxes() {
  const size_t first = FirstOverTerminal();
  for (size_t i = windows.size(); i > first; --i) {
    ScriptWindow& window = windows[i - 1];
    if (!window.shown) continue;
    PutCells(window.rect, window.under);
    window.shown = false;
  }
}

void ShowMessageBoxes() {
  for (size_t i = FirstOverTerminal(); i < windows.size(); ++i) {
    ScriptWindow& window = windows[i];
    if (window.shown) continue;
    window.under = CellsOf(window.rect);
    PutCells(window.rect, window.box);
    window.shown = true;
  }
}

int ScriptWindowCount() {
  return static_cast<int>(windows.size());
}

void ForgetScriptWindows() {
  windows.clear();
}

}  // namespace harbelin
