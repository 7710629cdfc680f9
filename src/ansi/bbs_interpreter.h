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
// bright backgrounds (dark without iCE); 38 and 48 with 5;n (256 colours) or 2;R;G;B (24-bit)
// the nearest of the 16 VGA colours (of the 8 dark ones for a background without iCE).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ansi/sequence_text.h"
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

  // The cursor saved by ESC [ s or ESC 7, relative to the window; ESC 7 saves the attribute too.
  struct SavedState {
    uint8_t column, row;
    std::optional<uint8_t> attr;
    bool bold;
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
    if (wrap_pending_) {
      wrap_pending_ = false;
      // Only if nothing moved the cursor since the glyph was written in the last column.
      if (screen.CursorColumn() == wrap_column_ && screen.CursorRow() == wrap_row_) {
        screen.Put(13);
        screen.Put(10);
      }
    }
    const int column = screen.CursorColumn();
    if (column != screen.Window().x2) {
      screen.Put(b);
      return;
    }
    screen.Set(column, screen.CursorRow(), Cell{b, screen.attr});
    wrap_pending_ = true;
    wrap_column_ = column;
    wrap_row_ = screen.CursorRow();
  }
  void Control(uint8_t b, Screen& screen);

  Step FeedEscape(uint8_t b, Screen& screen);
  Step FeedControl(uint8_t b, Screen& screen);
  void Execute(uint8_t final_byte, Screen& screen);
  void SetColours(int count, Screen& screen);
  // The nth parameter, 0 when absent; and as a count or position, where 0 means 1.
  uint16_t Parameter(int n) const { return n < count_ ? params_[n] : 0; }
  int CountOf(int n) const { return Parameter(n) == 0 ? 1 : Parameter(n); }
  void AnswerWith(std::string_view text);

  State state_ = State::kEscape;
  SequenceText text_;
  std::array<uint16_t, kMaxParameters> params_{};
  int count_ = 0;           // parameters begun; the one being read is count_ - 1
  int index_ = 0;           // the parameter being read, also past the last one kept
  uint8_t private_ = 0;     // the marker "<", "=", ">" or "?" that began the parameters
  bool malformed_ = false;  // an intermediate or a misplaced marker: not carried out
  int string_length_ = 0;
  std::array<char, 16> answer_{};
  size_t answer_length_ = 0;

  bool wrap_pending_ = false;
  int wrap_column_ = 0, wrap_row_ = 0;  // where the glyph that waits to wrap was written
};

}  // namespace harbelin
