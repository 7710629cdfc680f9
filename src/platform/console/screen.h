// The PC text screen: a grid of 80 columns by 25, 43 or 50 rows of CP437 cells, with the output
// window, cursor and current attribute of the platform's text output. Both consoles share it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace harbelin {

class Scrollback;

// A colour by its red, green and blue levels (0-255); none while `on` is false.
struct TrueColour {
  uint8_t red = 0, green = 0, blue = 0;
  bool on = false;
  bool operator==(const TrueColour&) const = default;
};

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  // The 24-bit colours a board gave (the ANSI-BBS rendering sets them), as their number in the
  // ink table (ink_table.h); 0 for none, as for every cell written with an attribute alone. The
  // attribute holds the nearest PC colours, which is what everything else reads. A number keeps
  // the cell small, as text floods through cells.
  uint16_t ink = 0;
  bool operator==(const Cell&) const = default;
};

// Runs of cells are stored as whole words (a cell is trivially copyable), which the compiler
// stores many at a time; built field by field, each cell cost three stores. The glyph's place in
// the word is that of the cell's first byte.
static_assert(sizeof(Cell) == 4 && std::is_trivially_copyable_v<Cell>);
inline constexpr int kGlyphShift = std::endian::native == std::endian::little ? 0 : 24;

// Cells [first, last) become cell.
inline void FillCells(Cell* first, Cell* last, Cell cell) {
  const auto word = std::bit_cast<uint32_t>(cell);
  for (; first != last; ++first) std::memcpy(static_cast<void*>(first), &word, sizeof word);
}

// The cells from first on become glyphs, each in attr without colours of its own.
inline void StoreGlyphs(Cell* first, std::span<const uint8_t> glyphs, uint8_t attr) {
  const auto look = std::bit_cast<uint32_t>(Cell{0, attr});
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const uint32_t word = look | uint32_t{glyphs[i]} << kGlyphShift;
    std::memcpy(static_cast<void*>(first + i), &word, sizeof word);
  }
}

struct Rect {
  int x1, y1, x2, y2;  // inclusive, absolute, 1-based
  bool operator==(const Rect&) const = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;

  explicit Screen(int rows = 25);

  int Rows() const { return rows_; }
  // Setting a video mode: new row count, every cell blank in 0x07, window the whole screen.
  void Reset(int rows);

  // Direct cell access by absolute position; out-of-range positions read as a blank and
  // writes to them are dropped.
  Cell Get(int col, int row) const;
  void Set(int col, int row, Cell cell);
  const Cell* Row(int row) const { return &cells_[row_start_[row - 1]]; }
  Cell* MutableRow(int row) {
    changed_ = true;
    return &cells_[row_start_[row - 1]];
  }

  // Output window. A request outside the screen or with corners crossed is ignored and returns
  // false; otherwise the cursor goes to the window's top-left corner.
  bool SetWindow(int x1, int y1, int x2, int y2);
  Rect Window() const { return window_; }

  // Cursor relative to the output window; a position outside the window is ignored.
  void GotoXY(int x, int y);
  int WhereX() const { return cx_ - window_.x1 + 1; }
  int WhereY() const { return cy_ - window_.y1 + 1; }
  // Absolute cursor position, for rendering.
  int CursorColumn() const { return cx_; }
  int CursorRow() const { return cy_; }

  uint8_t attr = 0x07;

  // Where the rows go that scroll off the top of a window spanning the screen's width from its
  // first row (the terminal's window; a box's window never does); none by default. Kept across
  // Reset.
  Scrollback* scrollback = nullptr;

  // Whether the blink bit (0x80) of an attribute shows a bright background instead of blinking.
  // Off at first; kept across Reset, so that a 25/50 switch leaves a board's colours alone.
  bool BrightBackgrounds() const { return bright_backgrounds_; }
  void SetBrightBackgrounds(bool on) {
    if (on != bright_backgrounds_) changed_ = true;
    bright_backgrounds_ = on;
  }

  // Blanks the window in the current attribute; cursor to its top-left corner.
  void ClearWindow();
  // Blanks from the cursor to the window's right edge; the cursor stays.
  void ClearToEol();

  // Text output at the cursor: 7 rings the bell, 8 backs up one column (not past column 1),
  // 13 returns to column 1, 10 goes down a row; every other byte is a glyph, and the cursor
  // wraps and the window scrolls as needed.
  void Put(uint8_t b) {
    if (b >= 14 || (b != 7 && b != 8 && b != 10 && b != 13)) {
      cells_[row_start_[cy_ - 1] + (cx_ - 1)] = Cell{b, attr};
      changed_ = true;
      if (++cx_ > window_.x2) {
        cx_ = window_.x1;
        LineFeed();
      }
      return;
    }
    Control(b);
  }
  // A glyph given as a whole cell (its own attribute and colours), as Put shows a glyph.
  void PutCell(Cell cell) {
    cells_[row_start_[cy_ - 1] + (cx_ - 1)] = cell;
    changed_ = true;
    if (++cx_ > window_.x2) {
      cx_ = window_.x1;
      LineFeed();
    }
  }
  // Glyphs only (no control bytes), as Put would show them one by one.
  void PutGlyphs(std::span<const uint8_t> glyphs) {
    while (!glyphs.empty()) {
      const size_t fit = std::min(glyphs.size(), static_cast<size_t>(window_.x2 - cx_ + 1));
      StoreGlyphs(&cells_[row_start_[cy_ - 1] + (cx_ - 1)], glyphs.first(fit), attr);
      changed_ = true;
      glyphs = glyphs.subspan(fit);
      cx_ += static_cast<int>(fit);
      if (cx_ > window_.x2) {
        cx_ = window_.x1;
        LineFeed();
      }
    }
  }
  void Write(std::string_view text) {
    for (char c : text) Put(static_cast<uint8_t>(c));
  }
  // Write followed by CR LF.
  void WriteLine(std::string_view text = {});
  // Moves the window's rows up by one, blanking the bottom row in the current attribute.
  void ScrollUp();

  // Bells rung by text output since the last call; the console turns them into a beep.
  int TakeBells() {
    int n = bells_;
    bells_ = 0;
    return n;
  }
  // Whether anything changed since the last call.
  bool TakeChanged() {
    bool c = changed_;
    changed_ = false;
    return c;
  }

 private:
  void Control(uint8_t b);
  void LineFeed();

  int rows_;
  std::vector<Cell> cells_;
  // Where each row's cells start in cells_, top row first: a window as wide as the screen
  // scrolls by turning this order, not by moving its cells.
  std::vector<size_t> row_start_;
  Rect window_;
  int cx_ = 1, cy_ = 1;
  int bells_ = 0;
  bool changed_ = true;
  bool bright_backgrounds_ = false;
};

}  // namespace harbelin
