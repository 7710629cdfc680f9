/*
 * Turns escape sequences, fed in one byte at a time, into changes of the screen in the ANSI-BBS
 * rendering. Begin clears the recorded text and the answer, then Feed passes each byte to the code
 * for the current state; a control sequence gathers its parameters in FeedControl, and its final
 * byte hands them to Execute or SetColours. Colours are kept twice, as the PC attribute in the
 * screen and as 24-bit ink beside it, so a change of ink runs between TakeInk and KeepInk.
 * GlyphAside, Control and Execute also share a pending wrap, which holds back the line break after
 * a glyph in the window's last column.
 */
#include "ansi/bbs_interpreter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ansi/pc_colours.h"
#include "platform/console/host_colours.h"

namespace harbelin {
namespace {

// Bit 7 of the attribute serves two purposes: blinking, or a bright background when the screen has
// BrightBackgrounds on.
constexpr uint8_t kBlink = 0x80, kIntensity = 0x08;
constexpr uint8_t kLightGrey = 0x07;

// The output window's size and the cursor within it.
struct Place {
  // The rectangle is in absolute screen columns and rows, while x and y count from 1 inside the
  // window. GotoXY takes the second kind, MutableRow and Blank the first.
  Rect window;
  int width, height, x, y;
};

Place PlaceOf(const Screen& screen) {
  const Rect w = screen.Window();
  return Place{w, w.x2 - w.x1 + 1, w.y2 - w.y1 + 1, screen.WhereX(), screen.WhereY()};
}

// Copies the window's part of row `from` onto row `to` (absolute rows).
void CopyRow(Screen& screen, int from, int to) {
  const Rect w = screen.Window();
  // Columns count from 1 and cells from 0, so x1 - 1 is the first cell and x2 is one past the
  // last.
  std::copy(screen.Row(from) + w.x1 - 1, screen.Row(from) + w.x2, screen.MutableRow(to) + w.x1 - 1);
}

uint8_t Clamped(uint16_t level) {
  return static_cast<uint8_t>(std::min<int>(level, 255));
}

void SetBackground(uint8_t colour, Screen& screen) {
  // The mask 0x8F keeps bit 7 and the foreground. From 0x07, colour 4 gives 0x47; colour 12 gives
  // 0xC7 with bright backgrounds and 0x47 without.
  uint8_t attr = static_cast<uint8_t>((screen.attr & 0x8F) | ((colour & 7) << 4));
  if ((colour & 8) != 0 && screen.BrightBackgrounds()) attr |= kBlink;
  screen.attr = attr;
}

void SetForeground(uint8_t colour, Screen& screen) {
  // Replaces the intensity bit too, so a caller that wants a bright foreground must pass it in the
  // colour.
  screen.attr = static_cast<uint8_t>((screen.attr & 0xF0) | (colour & 0x0F));
}

}  // namespace

// Both ends are absolute columns and inclusive. An empty range, with from past to, does nothing.
void BbsInterpreter::Blank(Screen& screen, int row, int from, int to) const {
  if (from > to) return;
  Cell* cells = screen.MutableRow(row);
  std::fill(cells + from - 1, cells + to, Fill(' ', screen));
}

void BbsInterpreter::BlankRows(Screen& screen, int first, int last) const {
  const Rect w = screen.Window();
  for (int row = first; row <= last; ++row) Blank(screen, row, w.x1, w.x2);
}

// Opens n blank rows at top by pushing the rest down; what passes the window's bottom is lost. It
// copies from the bottom up so that no row is overwritten before it is read: with top 3, bottom 24
// and n 2, row 24 takes row 22 and so on until row 5 takes row 3, then rows 3 and 4 are blanked.
void BbsInterpreter::RowsDown(Screen& screen, int top, int n) const {
  const int bottom = screen.Window().y2;
  n = std::min(n, bottom - top + 1);
  for (int row = bottom; row >= top + n; --row) CopyRow(screen, row - n, row);
  BlankRows(screen, top, top + n - 1);
}

// The mirror of RowsDown: it copies from the top down, and the blank rows appear at the window's
// bottom.
void BbsInterpreter::RowsUp(Screen& screen, int top, int n) const {
  const int bottom = screen.Window().y2;
  n = std::min(n, bottom - top + 1);
  for (int row = top; row + n <= bottom; ++row) CopyRow(screen, row + n, row);
  BlankRows(screen, bottom - n + 1, bottom);
}

void BbsInterpreter::GlyphAside(uint8_t b, Screen& screen) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    // Only if nothing moved the cursor since the glyph was written in the last column.
    if (screen.CursorColumn() == wrap_column_ && screen.CursorRow() == wrap_row_) {
      // The wrap held back earlier happens now, just before the next glyph: a carriage return and
      // a line feed.
      screen.Put(13);
      screen.Put(10);
      InkOpenedRow(screen, wrap_row_);
    }
  }
  const int column = screen.CursorColumn();
  if (column != screen.Window().x2) {
    screen.PutCell(Fill(b, screen));
    return;
  }
  // Set writes the cell without the wrap that would follow, so a full last row does not scroll
  // until another glyph really comes.
  screen.Set(column, screen.CursorRow(), Fill(b, screen));
  wrap_pending_ = true;
  wrap_column_ = column;
  wrap_row_ = screen.CursorRow();
}

void BbsInterpreter::Control(uint8_t b, Screen& screen) {
  wrap_pending_ = false;
  if (b != 9) {
    const int row = screen.CursorRow();
    screen.Put(b);
    if (b == 10) InkOpenedRow(screen, row);
    return;
  }
  const Place p = PlaceOf(screen);
  // Tab stops are at columns 1, 9, 17 and so on: x 1 to 8 go to 9, and x 9 goes to 17. In a window
  // 80 wide, x 80 would give 81 and is held at 80.
  screen.GotoXY(std::min(p.width, (p.x - 1) / 8 * 8 + 9), p.y);
}

void BbsInterpreter::FormFeed(Screen& screen) {
  wrap_pending_ = false;
  screen.ClearWindow();
  if (Inked(screen)) BlankRows(screen, screen.Window().y1, screen.Window().y2);
}

// Parameters are not cleared here but at the "[". Bold, ink, the saved cursor and a pending wrap
// carry over from one sequence to the next.
void BbsInterpreter::Begin() {
  state_ = State::kEscape;
  text_.Clear();
  answer_length_ = 0;
}

void BbsInterpreter::End() {
  state_ = State::kEscape;
}

// kMore asks for another byte, and kEnded closes the sequence. kEndedByEscape closes it as well,
// but the byte was an ESC that opens the next one. A zero byte changes nothing in any state.
BbsInterpreter::Step BbsInterpreter::Feed(uint8_t b, Screen& screen) {
  if (b == 0) return Step::kMore;
  switch (state_) {
    case State::kEscape:
      return FeedEscape(b, screen);
    case State::kIntermediate:
      if (b == 27) break;
      if (b >= 0x20 && b <= 0x2F) {
        text_.Append(b);
        return Step::kMore;
      }
      text_.AppendFinal(b);
      return Step::kEnded;  // a sequence we do not carry out
    case State::kString:
      if (b == 27) break;  // the ESC of the string terminator ESC "\" begins a sequence of its own
      // The length limit ends a string that never gets its BEL, so it cannot swallow the stream
      // for good.
      if (b == 7 || ++string_length_ >= kMaxString) {
        text_.AppendFinal(b);
        return Step::kEnded;
      }
      text_.Append(b);
      return Step::kMore;
    case State::kControl:
      return FeedControl(b, screen);
  }
  text_.AppendFinal(b);
  return Step::kEndedByEscape;
}

BbsInterpreter::Step BbsInterpreter::FeedEscape(uint8_t b, Screen& screen) {
  if (b == '[') {
    state_ = State::kControl;
    params_.fill(0);
    sub_ = 0;
    count_ = 0;
    index_ = 0;
    private_ = 0;
    malformed_ = false;
    text_.Append(b);
    return Step::kMore;
  }
  if (b == ']' || b == 'P') {
    state_ = State::kString;
    string_length_ = 0;
    text_.Append(b);
    return Step::kMore;
  }
  if (b >= 0x20 && b <= 0x2F) {
    state_ = State::kIntermediate;
    text_.Append(b);
    return Step::kMore;
  }
  text_.AppendFinal(b);
  if (b == 27) return Step::kEndedByEscape;
  const Place p = PlaceOf(screen);
  if (b == '7') {
    // ESC 7 saves colours, bold and ink along with the position. CSI s fills the same slot with
    // the position alone, so the later of the two wins.
    Saved = SavedState{static_cast<uint8_t>(p.x), static_cast<uint8_t>(p.y), screen.attr, BoldOn,
                       Inked(screen) ? ink_ : Ink{}};
  } else if (b == '8') {
    if (Saved) {
      wrap_pending_ = false;
      // The window may have shrunk since the save, so the position is held within its present
      // size.
      screen.GotoXY(std::min<int>(Saved->column, p.width), std::min<int>(Saved->row, p.height));
      // Empty after CSI s, in which case ESC 8 moves the cursor and leaves the colours alone.
      if (Saved->attr) {
        screen.attr = *Saved->attr;
        BoldOn = Saved->bold;
        ink_ = Saved->ink;
        KeepInk(screen);
      }
    }
  } else if (b < 0x20 && b != 7 && b != 12) {
    Put(b, screen);  // a control byte after ESC acts as it would alone
  } else if (b >= 0x7F) {
    Put(b, screen);
  }
  return Step::kEnded;
}

BbsInterpreter::Step BbsInterpreter::FeedControl(uint8_t b, Screen& screen) {
  if (b >= '0' && b <= '9') {
    if (count_ == 0) count_ = 1;
    if (index_ < kMaxParameters) {
      uint16_t& value = params_[index_];
      // The sum is made in int and capped before it is narrowed, so a long run of digits cannot
      // wrap round to a small value.
      value = static_cast<uint16_t>(std::min<int>(value * 10 + (b - '0'), kMaxParameter));
    }
    text_.Append(b);
    return Step::kMore;
  }
  if (b == ';' || b == ':') {
    if (count_ == 0) count_ = 1;
    // An empty parameter still counts: "5;" has two, the second 0. Those past kMaxParameters are
    // read but dropped.
    ++index_;
    if (index_ < kMaxParameters) {
      count_ = index_ + 1;
      // Marks this parameter as a part of the one before it, which is how ExtendedColour tells
      // 38:5:n from 38;5;n.
      if (b == ':') sub_ |= static_cast<uint16_t>(1u << index_);
    }
    text_.Append(b);
    return Step::kMore;
  }
  if (b >= 0x3C && b <= 0x3F) {
    // A marker counts only before the first parameter.
    if (text_.View().size() == 1) {
      private_ = b;
    } else {
      malformed_ = true;
    }
    text_.Append(b);
    return Step::kMore;
  }
  if (b >= 0x40 && b <= 0x7E) {
    text_.AppendFinal(b);
    state_ = State::kEscape;
    // A malformed sequence is still read to its final byte, so its remains do not show up as text.
    if (!malformed_) Execute(b, screen);
    return Step::kEnded;
  }
  if (b == 27) {
    text_.AppendFinal(b);
    return Step::kEndedByEscape;
  }
  // Intermediates (and stray control bytes) inside a sequence: one we do not carry out.
  if (b >= 0x20 && b <= 0x2F) malformed_ = true;
  text_.Append(b);
  return Step::kMore;
}

void BbsInterpreter::AnswerWith(std::string_view text) {
  // The answer is copied because the report in Execute is a local buffer; anything beyond the size
  // of answer_ is cut off.
  answer_length_ = std::min(text.size(), answer_.size());
  std::memcpy(answer_.data(), text.data(), answer_length_);
}

void BbsInterpreter::Execute(uint8_t final_byte, Screen& screen) {
  const Place p = PlaceOf(screen);
  if (private_ != 0) {
    if (private_ == '?' && (final_byte == 'h' || final_byte == 'l')) {
      // One sequence may carry several modes; only 33 has an effect, and every other private
      // sequence is ignored.
      for (int i = 0; i < std::max(count_, 1); ++i) {
        if (Parameter(i) == 33) screen.SetBrightBackgrounds(final_byte == 'h');
      }
    }
    return;
  }
  if (final_byte == 'm') {
    SetColours(std::max(count_, 1), screen);
    return;
  }
  const int n = CountOf(0);
  const int row = screen.CursorRow(), column = screen.CursorColumn();
  // Colour changes ("m" returned above, "t") and reports leave the wrap pending, so a board can
  // change colour between the glyph in the last column and the next one. Any other final byte that
  // gets here cancels it.
  if (final_byte != 't' && final_byte != 'n') wrap_pending_ = false;
  switch (final_byte) {
    case 'H':
    case 'f':
      // The row comes first in the sequence and the column second, the reverse of GotoXY. In an 80
      // by 24 window, 99;99H lands on column 80, row 24.
      screen.GotoXY(std::min(CountOf(1), p.width), std::min(CountOf(0), p.height));
      break;
    case 'A':
      screen.GotoXY(p.x, std::max(1, p.y - n));
      break;
    case 'B':
      screen.GotoXY(p.x, std::min(p.height, p.y + n));
      break;
    case 'C':
      screen.GotoXY(std::min(p.width, p.x + n), p.y);
      break;
    case 'D':
      screen.GotoXY(std::max(1, p.x - n), p.y);
      break;
    case 's':
      Saved = SavedState{static_cast<uint8_t>(p.x), static_cast<uint8_t>(p.y), std::nullopt, false};
      break;
    case 'u':
      if (Saved) {
        screen.GotoXY(std::min<int>(Saved->column, p.width), std::min<int>(Saved->row, p.height));
      }
      break;
    case 'K':
      if (Parameter(0) == 0) Blank(screen, row, column, p.window.x2);
      if (Parameter(0) == 1) Blank(screen, row, p.window.x1, column);
      if (Parameter(0) == 2) Blank(screen, row, p.window.x1, p.window.x2);
      break;
    case 'J':
      if (Parameter(0) == 0) {
        Blank(screen, row, column, p.window.x2);
        BlankRows(screen, row + 1, p.window.y2);
      } else if (Parameter(0) == 1) {
        BlankRows(screen, p.window.y1, row - 1);
        Blank(screen, row, p.window.x1, column);
      } else if (Parameter(0) == 2) {
        FormFeed(screen);
      }
      break;
    case 'S':
      for (int i = 0; i < std::min(n, p.height); ++i) screen.ScrollUp();
      // With ink in use, the rows just opened are filled again so that they carry it: n 3 in a
      // window ending at row 24 repaints rows 22 to 24.
      if (Inked(screen)) BlankRows(screen, p.window.y2 - std::min(n, p.height) + 1, p.window.y2);
      break;
    case 'T':
      RowsDown(screen, p.window.y1, n);
      break;
    case 'L':
      RowsDown(screen, row, n);
      screen.GotoXY(1, p.y);
      break;
    case 'M':
      RowsUp(screen, row, n);
      screen.GotoXY(1, p.y);
      break;
    case '@': {
      Cell* cells = screen.MutableRow(row);
      const int shift = std::min(n, p.window.x2 - column + 1);
      // The ranges overlap to the right, so the copy runs backward. At column 78 of 80 with n 2,
      // column 78 moves to 80, and 78 and 79 are blanked.
      std::copy_backward(cells + column - 1, cells + p.window.x2 - shift, cells + p.window.x2);
      Blank(screen, row, column, column + shift - 1);
      break;
    }
    case 'P': {
      Cell* cells = screen.MutableRow(row);
      const int shift = std::min(n, p.window.x2 - column + 1);
      std::copy(cells + column - 1 + shift, cells + p.window.x2, cells + column - 1);
      Blank(screen, row, p.window.x2 - shift + 1, p.window.x2);
      break;
    }
    case 'X':
      Blank(screen, row, column, std::min(p.window.x2, column + n - 1));
      break;
    case 'n':
      if (Parameter(0) == 6) {
        char report[16];
        // The position reported is the one within the window, row first.
        std::snprintf(report, sizeof report, "\x1b[%d;%dR", p.y, p.x);
        AnswerWith(report);
      } else if (Parameter(0) == 5) {
        AnswerWith("\x1b[0n");
      }
      break;
    case 't':
      // PabloDraw's 24-bit colour: 0 for the background, 1 for the foreground.
      if (count_ == 4 && Parameter(0) <= 1) {
        const TrueColour colour{Clamped(Parameter(1)), Clamped(Parameter(2)), Clamped(Parameter(3)),
                                true};
        TakeInk(screen);
        if (Parameter(0) == 1) {
          SetForeground(NearestPcColour(colour.red, colour.green, colour.blue), screen);
          ink_.fg = colour;
        } else {
          SetBackground(NearestPcColour(colour.red, colour.green, colour.blue,
                                        screen.BrightBackgrounds() ? 16 : 8),
                        screen);
          ink_.bg = colour;
        }
        KeepInk(screen);
      }
      break;
    default:
      break;  // a sequence we do not carry out
  }
}

// Reads the colour after a 38 or 48 at index i. Returns the index of the last parameter it used,
// so that the loop in SetColours goes on after it, or -1 when the form is unknown or too short.
int BbsInterpreter::ExtendedColour(int i, int count, int pc_colours, TrueColour& colour,
                                   uint8_t& pc) const {
  // The colon form: the parts after 38 or 48 are its own; a colour space may come before the
  // levels (38:2::R:G:B).
  int last = i + 1, first = i + 2;
  if (Sub(i + 1)) {
    while (last + 1 < count && Sub(last + 1)) ++last;
    // 38:2::10:20:30 has four parts after the 2, so the levels start one later, at index 3;
    // 38:2:10:20:30 has three, and they start at 2.
    if (Parameter(i + 1) == 2 && last - i - 1 >= 4) ++first;
  } else {
    // With semicolons the kind fixes the length: 38;5;n ends at i + 2, 38;2;r;g;b at i + 4.
    last = Parameter(i + 1) == 5 ? i + 2 : i + 4;
    if (last >= count) return -1;
  }
  if (Parameter(i + 1) == 5 && first <= last) {
    const int n = std::min<int>(Parameter(first), 255);
    pc = PcColourOf256(n, pc_colours);
    // The first 16 colours are the PC's own, so the attribute alone carries them and the ink stays
    // empty.
    colour = n < 16 ? TrueColour{} : Xterm256Colour(n);
    return last;
  }
  if (Parameter(i + 1) == 2 && first + 2 <= last) {
    colour = TrueColour{Clamped(Parameter(first)), Clamped(Parameter(first + 1)),
                        Clamped(Parameter(first + 2)), true};
    pc = NearestPcColour(colour.red, colour.green, colour.blue, pc_colours);
    return last;
  }
  return -1;
}

void BbsInterpreter::TakeInk(const Screen& screen) {
  // The attribute was changed by something other than the ink code, so the ink describes colours
  // no longer in force and is dropped.
  if (screen.attr != ink_.attr) {
    ink_ = Ink{};
    ink_number_ = 0;
  }
}

void BbsInterpreter::SetColours(int count, Screen& screen) {
  TakeInk(screen);
  for (int i = 0; i < count; ++i) {
    const uint16_t v = Parameter(i);
    if (v == 0) {
      screen.attr = kLightGrey;
      BoldOn = false;
      ink_ = Ink{};
    } else if (v == 1) {
      // BoldOn outlasts the sequence: after 1, a later 31 or 39 is bright as well, until 0, 2 or
      // 22.
      BoldOn = true;
      screen.attr |= kIntensity;
    } else if (v == 2 || v == 22) {
      BoldOn = false;
      screen.attr &= static_cast<uint8_t>(~kIntensity);
    } else if (v == 5 || v == 6) {
      screen.attr |= kBlink;
    } else if (v == 25) {
      screen.attr &= static_cast<uint8_t>(~kBlink);
    } else if (v == 8) {
      // Concealed text takes the background's colour, in the attribute and in the ink: 0x47
      // becomes 0x44.
      SetForeground((screen.attr >> 4) & 7, screen);
      ink_.fg = ink_.bg;
    } else if (v >= 30 && v <= 37) {
      SetForeground(static_cast<uint8_t>(kPcColour[v - 30] | (BoldOn ? kIntensity : 0)), screen);
      ink_.fg = TrueColour{};
    } else if (v == 39) {
      SetForeground(static_cast<uint8_t>(kLightGrey | (BoldOn ? kIntensity : 0)), screen);
      ink_.fg = TrueColour{};
    } else if (v >= 40 && v <= 47) {
      SetBackground(kPcColour[v - 40], screen);
      ink_.bg = TrueColour{};
    } else if (v == 49) {
      SetBackground(0, screen);
      ink_.bg = TrueColour{};
    } else if (v >= 90 && v <= 97) {
      // Bright by itself, without setting BoldOn, so a following 30 to 37 is bright only if bold
      // was already on.
      SetForeground(static_cast<uint8_t>(kPcColour[v - 90] | kIntensity), screen);
      ink_.fg = TrueColour{};
    } else if (v >= 100 && v <= 107) {
      SetBackground(static_cast<uint8_t>(kPcColour[v - 100] | 8), screen);
      ink_.bg = TrueColour{};
    } else if (v == 38 || v == 48) {
      // A form we cannot read ends the colours of this sequence.
      TrueColour colour;
      uint8_t pc = 0;
      // i moves to the last parameter used, so the levels are not read again as colour codes of
      // their own.
      i = ExtendedColour(i, count, v == 38 || screen.BrightBackgrounds() ? 16 : 8, colour, pc);
      if (i < 0) break;
      if (v == 38) {
        SetForeground(pc, screen);
        ink_.fg = colour;
      } else {
        SetBackground(pc, screen);
        ink_.bg = colour;
      }
    }
  }
  KeepInk(screen);
}

}  // namespace harbelin
