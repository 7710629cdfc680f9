/*
 * Keeps the grid of character cells, with a cursor and an output window that bounds writing,
 * clearing and scrolling. Positions count from 1; the window and the cursor are held in screen
 * coordinates, while GotoXY takes window ones. Control codes move the cursor, and a line feed on
 * the window's last row leads to ScrollUp, which may first hand the top row to the scrollback.
 */
#include "platform/console/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/console/scrollback.h"

namespace harbelin {

Screen::Screen(int rows) {
  Reset(rows);
}

void Screen::Reset(int rows) {
  rows_ = rows;
  cells_.assign(static_cast<size_t>(rows) * kColumns, Cell{});
  row_start_.resize(static_cast<size_t>(rows));
  // Each entry is the offset in cells_ where a row begins, so that scrolling can reorder rows
  // without copying cells.
  for (size_t row = 0; row < row_start_.size(); ++row) row_start_[row] = row * kColumns;
  window_ = Rect{1, 1, kColumns, rows};
  cx_ = cy_ = 1;
  changed_ = true;
}

Cell Screen::Get(int col, int row) const {
  if (col < 1 || col > kColumns || row < 1 || row > rows_) return Cell{};
  return Row(row)[col - 1];
}

void Screen::Set(int col, int row, Cell cell) {
  if (col < 1 || col > kColumns || row < 1 || row > rows_) return;
  MutableRow(row)[col - 1] = cell;
}

bool Screen::SetWindow(int x1, int y1, int x2, int y2) {
  // A window that does not fit is refused whole, leaving the old window and cursor as they were.
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > rows_ || x1 > x2 || y1 > y2) return false;
  window_ = Rect{x1, y1, x2, y2};
  cx_ = x1;
  cy_ = y1;
  return true;
}

void Screen::GotoXY(int x, int y) {
  // In a window starting at column 10, x = 3 is screen column 12. A position outside the window
  // leaves the cursor where it is.
  int col = window_.x1 + x - 1, row = window_.y1 + y - 1;
  if (x < 1 || y < 1 || col > window_.x2 || row > window_.y2) return;
  cx_ = col;
  cy_ = row;
}

void Screen::ClearWindow() {
  for (int row = window_.y1; row <= window_.y2; ++row) {
    Cell* cells = MutableRow(row);
    FillCells(cells + window_.x1 - 1, cells + window_.x2, Cell{' ', attr});
  }
  cx_ = window_.x1;
  cy_ = window_.y1;
}

void Screen::ClearToEol() {
  Cell* cells = MutableRow(cy_);
  FillCells(cells + cx_ - 1, cells + window_.x2, Cell{' ', attr});
}

void Screen::WriteLine(std::string_view text) {
  Write(text);
  Put(13);
  Put(10);
}

// Other codes do nothing here. Backspace only moves the cursor, stopping at the window's left
// edge, and erases nothing.
void Screen::Control(uint8_t b) {
  switch (b) {
    case 7:
      ++bells_;
      break;
    case 8:
      if (cx_ > window_.x1) --cx_;
      break;
    case 10:
      LineFeed();
      break;
    case 13:
      cx_ = window_.x1;
      break;
  }
}

// The column stays as it is; returning to the left edge takes a separate 13.
void Screen::LineFeed() {
  if (cy_ < window_.y2) {
    ++cy_;
  } else {
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  // Only a line leaving the top of the screen across its full width is kept, and it must be pushed
  // before the rows move.
  if (scrollback != nullptr && window_.y1 == 1 && window_.x1 == 1 && window_.x2 == kColumns) {
    scrollback->Push(Row(1));
  }
  const int width = window_.x2 - window_.x1 + 1;
  if (width == kColumns) {
    // Whole rows: the top row's cells become the bottom row's, the others move up a place.
    const auto top = row_start_.begin() + (window_.y1 - 1);
    std::rotate(top, top + 1, row_start_.begin() + window_.y2);
  } else {
    // Goes from the top down, so that each row is copied up before the next step overwrites it.
    for (int row = window_.y1; row < window_.y2; ++row) {
      std::memcpy(MutableRow(row) + window_.x1 - 1, Row(row + 1) + window_.x1 - 1,
                  width * sizeof(Cell));
    }
  }
  // After the rotation the bottom row still holds the old top row's text, and after the copying
  // its own, so it is blanked either way.
  Cell* last = MutableRow(window_.y2);
  FillCells(last + window_.x1 - 1, last + window_.x2, Cell{' ', attr});
}

}  // namespace harbelin
