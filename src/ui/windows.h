// Direct writes into the cell grid, framed boxes and the stack of windows that save and restore
// what they cover. Direct writes use absolute 1-based positions; they ignore the output window,
// the cursor and the current attribute, and never scroll. Windows are opened and closed in
// strict reverse order by the routine that opened them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console/screen.h"

namespace harbelin {

// Milliseconds of pause after each pair of rows while a box is drawn or a window is closed, so
// that it opens and closes as an animation; 0 (no pause) except while help screens run.
inline uint8_t ExplodeDelay = 0;

// Frame styles 0 to 7: eight CP437 characters each, clockwise from the top-left corner
// (top-left, top, top-right, right, bottom-right, bottom, bottom-left, left).
inline constexpr int kBorderStyles = 8;
extern const uint8_t kBorderChars[kBorderStyles][8];

// One open window: what was in force when it opened, and the cells it covers.
struct WindowEntry {
  uint8_t attribute;        // the output attribute when the window was opened
  Rect rect;                // the saved rectangle, absolute and inclusive
  int cursor_x, cursor_y;   // the cursor, relative to the output window then in force
  Rect window;              // the output window then in force
  std::vector<Cell> saved;  // the rectangle's cells, row by row from the top
};

// Runs once at start: empties the window stack, sets ExplodeDelay to 0, takes the screen width.
void InitScreen();

// Number of open windows, the top one (null when none), and the screen's text columns.
int WindowDepth();
const WindowEntry* WindowTop();
int ScreenColumns();

// Stores the characters of text with attr in consecutive cells from (col, row) on. Like the
// PC's video memory the grid is one run of cells: text that passes column 80 goes on at column
// 1 of the next row; cells beyond the grid are dropped.
void WriteAt(int col, int row, uint8_t attr, std::string_view text);
// WriteAt at column left + (right - left + 1 - length) / 2.
void WriteCentered(int left, int right, int row, uint8_t attr, std::string_view text);
// WriteAt at column (80 - length) / 2, in background * 16 + foreground.
void WriteScreenCentered(int row, uint8_t foreground, uint8_t background, std::string_view text);
// Moves the cursor to an absolute position, which must lie inside the output window (else the
// cursor stays).
void GotoAbsolute(int col, int row);
// Sets the attribute of the cells from left to right on the row, 24-bit colours dropped; their
// characters stay.
void PaintAttr(int left, int right, int row, uint8_t attr);

// Draws the frame and the blank interior of the rectangle in attr, the interior from the
// middle row outwards in pairs (pausing ExplodeDelay after each pair), then the top and the
// bottom line. Changes nothing outside the rectangle, nor the output window or cursor.
void DrawBox(int x1, int y1, int x2, int y2, uint8_t attr, int style);

// Saves the rectangle's cells, attribute, cursor and output window on the stack and makes the
// rectangle's inside the output window (a one-row or two-column rectangle has no inside: the
// output window then stays as it was).
void PushWindow(int x1, int y1, int x2, int y2);
// PushWindow, output attribute := attr, DrawBox.
void OpenWindow(int x1, int y1, int x2, int y2, uint8_t attr, int style);
// Takes the top window off the stack and puts back the output window, the attribute, the cells
// (from the edges inwards, pausing ExplodeDelay after each pair) and the cursor. Does nothing
// when no window is open.
void CloseWindow();

// A window open for a scope: OpenWindow when made, CloseWindow when the scope ends, however it
// ends.
class WindowScope {
 public:
  WindowScope(int x1, int y1, int x2, int y2, uint8_t attr, int style) {
    OpenWindow(x1, y1, x2, y2, attr, style);
  }
  ~WindowScope() { CloseWindow(); }
  WindowScope(const WindowScope&) = delete;
  WindowScope& operator=(const WindowScope&) = delete;
};

// OpenWindow(1, 1, 80, 25, 0x0F, style 0) and a cleared output window: the screen is blank,
// white on black, with the cursor at column 2, row 2. CloseWindow brings the screen back.
void SaveAndClearScreen();
// A one-line box in white on blue in the middle of the screen with text centred in it. Neither
// waits nor closes: the caller closes it with CloseWindow.
void ShowMessage(std::string_view text);

}  // namespace harbelin
