// The ANSI-BBS rendering of received bytes: text and escape sequences as today's boards and the
// art scene's editors draw them, for the mode the user switches on. Like the classic interpreter
// (classic_interpreter.h) it is a state machine that does no I/O: the receiver (receiver.h) hands
// it the text bytes it does not handle itself and every byte after an ESC.
//
// Text: TAB goes to the next multiple of 8 (the last column at most); a glyph written in the
// window's last column leaves the cursor there, and only the next glyph wraps, so a full line
// followed by CR LF gives no blank line; the other bytes act as in the classic text output.
//
// After ESC: "[" begins a control sequence (below); "7" and "8" save and restore the cursor and
// the attribute; "]" and "P" begin a string (a title, a hyperlink, a device control) that is read
// up to BEL or the next ESC and not shown; any other byte up to 0x7E ends the sequence unseen,
// after intermediates 0x20-0x2F; a control byte acts as it would alone.
//
// Control sequences take any number of digits per parameter (saturating at kMaxParameter, and
// positions at the window's edge), up to kMaxParameters parameters; an empty parameter is its
// default. Cursor moves stop at the window's edges. Understood: H f A B C D s u, K and J with 0,
// 1 and 2, m, S T (scroll), @ P X (insert, delete, erase characters), L M (insert, delete lines),
// n (5 and 6: status and cursor position reports, answered through Answer()), the PabloDraw
// colours "0 or 1 ; R ; G ; B t", and the private mode ?33 h / l (iCE colours: the blink bit
// as a bright background). Other private modes and every other final byte end the sequence
// without an effect, so no text is eaten; an ESC inside a sequence ends it and begins another.
//
// Colours (m): 0 light grey on black; 1 bold, which brightens 30-37 and 39; 2 and 22 bold off;
// 5 and 6 blink (iCE: bright background), 25 off; 8 foreground as the background; 30-37 and
// 40-47 the eight normal colours; 39 and 49 the defaults; 90-97 bright foregrounds; 100-107
// bright backgrounds (dark without iCE); 38 and 48 with 5;n (256 colours) or 2;R;G;B (24-bit),
// also in the colon forms 38:5:n, 38:2:R:G:B and 38:2::R:G:B (a colour space before the levels).
//
// 24-bit colours: a 256-colour value past the first sixteen, a 24-bit one and PabloDraw's are
// kept in the cells written after them (Cell::ink: glyphs and the blanks of erasing and
// scrolling), and the attribute gets the nearest of the 16 VGA colours (of the 8 dark ones for a
// background without iCE). An ordinary colour of the same kind (30-37, 39, 90-97 and 5;n below
// 16 for the foreground, the like for the background, 0 for both) ends one; levels above 255
// count as 255. The attribute changed by anything but this interpreter ends both.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ansi/sequence_text.h"
#include "platform/console/ink_table.h"
#include "platform/console/screen.h"

namespace harbelin {

class BbsInterpreter {
 public:
  static constexpr int kMaxParameters = 16;
  // A parameter stops growing here, so that a hostile run of digits costs nothing.
  static constexpr uint16_t kMaxParameter = 9999;
  // A string after ESC "]" or ESC "P" ends here at the latest, so that a board that never closes
  // one cannot hide all the text that follows.
  static constexpr int kMaxString = 512;

  // What a byte after ESC did to the sequence.
  enum class Step : uint8_t {
    kMore,           // the sequence goes on
    kEnded,          // it ended with this byte: Text() and Answer() are complete
    kEndedByEscape,  // an ESC ended it (Text() holds it) and begins the next sequence
  };

  // The cursor saved by ESC [ s or ESC 7, relative to the window; ESC 7 saves the attribute
  // (and its 24-bit colours) too.
  struct SavedState {
    uint8_t column, row;
    std::optional<uint8_t> attr;
    bool bold;
    Ink ink{};
  };

  // Kept from one sequence to the next; a new interpreter has bold off and nothing saved.
  bool BoldOn = false;
  std::optional<SavedState> Saved;

  // A byte outside any sequence, other than the NUL, BEL, FF and ESC that the receiver handles.
  void Put(uint8_t b, Screen& screen) {
    if (b >= 0x20 || (b != 8 && b != 9 && b != 10 && b != 13)) {
      Glyph(b, screen);
    } else {
      Control(b, screen);
    }
  }

  // Form feed: the window cleared in the current attribute, the cursor at its top-left corner.
  void FormFeed(Screen& screen);

  // A glyph written in the last column no longer waits to wrap (the mode was switched, or the
  // screen was changed by other means).
  void ForgetWrap() { wrap_pending_ = false; }

  // ESC was received: the bytes that follow belong to a new sequence.
  void Begin();
  // The next byte after the ESC. A 0 byte is skipped, as the line wait cannot tell it from an
  // empty line.
  Step Feed(uint8_t b, Screen& screen);
  // The line stopped inside the sequence: it ends unfinished and is not carried out. Text() is
  // what arrived after the ESC, empty for a lone ESC.
  void End();

  // Every byte taken after the ESC for the current (or just ended) sequence, bounded
  // (sequence_text.h).
  std::string_view Text() const { return text_.View(); }
  // What the sequence that just ended asks to be sent to the board; empty for most.
  std::string_view Answer() const { return std::string_view(answer_.data(), answer_length_); }

 private:
  enum class State : uint8_t { kEscape, kIntermediate, kString, kControl };

  void Glyph(uint8_t b, Screen& screen) {
    if (!wrap_pending_ && ink_number_ == 0 && screen.CursorColumn() != screen.Window().x2) {
      screen.Put(b);
      return;
    }
    GlyphAside(b, screen);
  }
  // A glyph that wraps, goes in the last column or gets 24-bit colours.
  void GlyphAside(uint8_t b, Screen& screen);
  void Control(uint8_t b, Screen& screen);

  // Whether the cells written now get 24-bit colours: some are set, and the attribute is still
  // the one they came with.
  bool Inked(const Screen& screen) const { return ink_number_ != 0 && screen.attr == ink_.attr; }
  // A cell of ch as this interpreter writes it: the attribute, and the 24-bit colours if inked.
  Cell Fill(uint8_t ch, const Screen& screen) const {
    return Cell{ch, screen.attr, Inked(screen) ? ink_number_ : uint16_t{0}};
  }
  // Blanks columns from to to (absolute, inclusive) of an absolute row, and whole window rows.
  void Blank(Screen& screen, int row, int from, int to) const;
  void BlankRows(Screen& screen, int first, int last) const;
  // Moves the window's rows, blanking those that open (RowsDown: at `top`, RowsUp: at the
  // bottom; nothing of this reaches the scrollback).
  void RowsDown(Screen& screen, int top, int n) const;
  void RowsUp(Screen& screen, int top, int n) const;
  // A line feed or a glyph that wraps scrolled the window: the row that opened at its bottom
  // gets the 24-bit colours too.
  void InkOpenedRow(Screen& screen, int row_before) const {
    if (ink_number_ != 0 && row_before == screen.Window().y2 && Inked(screen)) {
      const Rect w = screen.Window();
      Blank(screen, w.y2, w.x1, w.x2);
    }
  }

  Step FeedEscape(uint8_t b, Screen& screen);
  Step FeedControl(uint8_t b, Screen& screen);
  void Execute(uint8_t final_byte, Screen& screen);
  void SetColours(int count, Screen& screen);
  // 38 or 48 at parameter i: reads 5;n or 2;R;G;B (or their colon forms) into the colour and
  // the PC colour; returns the last parameter it took, or -1 for a form it cannot read.
  int ExtendedColour(int i, int count, int pc_colours, TrueColour& colour, uint8_t& pc) const;
  // Whether parameter n came after a colon (a part of the one before).
  // Drops the 24-bit colours when the attribute changed since they were set, before a sequence
  // changes them; and keeps them for the attribute it leaves.
  void TakeInk(const Screen& screen);
  void KeepInk(Screen& screen) {
    ink_.attr = screen.attr;
    ink_number_ = ink_.fg.on || ink_.bg.on ? InkNumber(ink_, screen) : 0;
  }
  bool Sub(int n) const { return n < kMaxParameters && (sub_ & (1u << n)) != 0; }
  // The nth parameter, 0 when absent; and as a count or position, where 0 means 1.
  uint16_t Parameter(int n) const { return n < count_ ? params_[n] : 0; }
  int CountOf(int n) const { return Parameter(n) == 0 ? 1 : Parameter(n); }
  void AnswerWith(std::string_view text);

  State state_ = State::kEscape;
  SequenceText text_;
  std::array<uint16_t, kMaxParameters> params_{};
  int count_ = 0;           // parameters begun; the one being read is count_ - 1
  int index_ = 0;           // the parameter being read, also past the last one kept
  uint16_t sub_ = 0;        // bit n: parameter n came after a colon
  uint8_t private_ = 0;     // the marker "<", "=", ">" or "?" that began the parameters
  bool malformed_ = false;  // an intermediate or a misplaced marker: not carried out
  int string_length_ = 0;
  std::array<char, 16> answer_{};
  size_t answer_length_ = 0;

  // The 24-bit colours of the cells written next, and their number in the ink table (0: none).
  Ink ink_;
  uint16_t ink_number_ = 0;

  bool wrap_pending_ = false;
  int wrap_column_ = 0, wrap_row_ = 0;  // where the glyph that waits to wrap was written
};

}  // namespace harbelin
