// The scrollback viewer: the rows that scrolled off the top of the terminal's window (a
// Scrollback), followed by the rows of the live terminal window, as one history of lines, the
// oldest kept being line 1. It is drawn over the terminal's window, whose last row becomes its
// bar: the lines shown and the keys. PgUp and PgDn move by a page, Up and Down by a line, Home
// to line 1, End to the last; F asks for a text and finds it upwards from the bottom line shown,
// letter case aside (past line 1 it goes on from the last line), and F again finds the next one
// up; Esc closes.
//
// It draws and serves keys only; the caller waits for them, and meanwhile may let the live
// terminal and the kept rows grow: the view keeps to its lines, or to the end when it is there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/screen.h"
#include "platform/console/scrollback.h"
#include "ui/line_input.h"

namespace harbelin {

struct ScrollbackColours {
  uint8_t bar;     // the bar on the last row
  uint8_t found;   // the text that was found
  uint8_t dialog;  // the box that asks for the text
};

class ScrollbackView {
 public:
  // `live` is the terminal behind the view; its window is where the view is drawn. Both must
  // outlive the view. It starts on the live rows as they stand, its bar over the last of them.
  ScrollbackView(const Scrollback& kept, const Screen& live, ScrollbackColours colours);

  // Draws the view on `shown`, the screen the user sees.
  void Draw(Screen& shown);
  // Serves a key; false when it closes the view (Esc, or F7, the key that opened it).
  bool Key(ExtKey key);

  // The history's lines, and the line at the top of the view (1-based).
  int64_t Lines() const;
  int64_t TopLine() const { return top_ - First() + 1; }

 private:
  struct Match {
    int64_t line;  // absolute
    int column;    // 1-based
  };

  // Absolute line numbers: a kept row keeps its number as newer rows come (Scrollback::Pushed).
  int64_t First() const;
  int64_t End() const;  // one past the last line
  int64_t MaxTop() const;
  int ViewRows() const;
  const Cell* LineCells(int64_t line) const;
  std::string LineText(int64_t line) const;

  void MoveTo(int64_t top);
  void Find();
  std::string BarText() const;

  const Scrollback& kept_;
  const Screen& live_;
  ScrollbackColours colours_;
  int64_t top_ = 0;
  bool at_end_ = true;
  std::string wanted_;          // the text last asked for
  std::optional<Match> match_;  // where F found it; F goes on from here
  bool not_found_ = false;      // the last F found nothing
};

}  // namespace harbelin
