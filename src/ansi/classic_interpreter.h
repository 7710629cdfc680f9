// The ANSI escape-sequence interpreter as a state machine. It is handed, one at a time, the bytes
// that follow ESC "[" and carries the sequence out on a Screen when its final byte arrives. It
// does no I/O, so the line (session/line_receiver.h), the tests and the fuzzer all drive the same
// code.
//
// Sequences understood: cursor position H and f, moves A B C D, save s and restore u, erase to the
// end of the line K, clear the window J, and colours m. Any other final byte (0x40 to 0x7E) ends
// the sequence, which is then not carried out; a pending bold is applied after it all the same,
// as after every sequence. Every other byte (digits aside) only separates parameters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ansi/sequence_text.h"
#include "platform/console/screen.h"

namespace harbelin {

class ClassicInterpreter {
 public:
  // A cursor position relative to the output window, 1-based.
  struct CursorPosition {
    uint8_t column, row;
    bool operator==(const CursorPosition&) const = default;
  };

  // The longest sequence text kept: "[" and 254 bytes (sequence_text.h).
  static constexpr size_t kMaxText = SequenceText::kMax;

  // Kept from one sequence to the next. A new parser is the interpreter as it starts: bold off,
  // no cursor saved. BoldOn changes only through the colour parameters 0 and 1.
  bool BoldOn = false;
  std::optional<CursorPosition> SavedCursor;

  // Takes the next byte after ESC "[" (the first call after construction or after the end of a
  // sequence starts a new one). Returns true when the byte ended the sequence: it has then been
  // carried out on `screen` and Text() is complete until the next call. A 0 byte is skipped, as
  // the line wait cannot tell it from an empty line; it changes nothing.
  bool Feed(uint8_t b, Screen& screen) {
    if (b == 0) return false;
    if (ended_) Begin();
    if (b >= '0' && b <= '9' && digits_ < 2) {
      value_ = static_cast<uint8_t>(value_ * 10 + (b - '0'));
      ++digits_;
      text_.Append(b);
      return false;
    }
    return Terminate(b, screen);
  }

  // Starts a new sequence at once, dropping an unfinished one (a reader that gave up on the line
  // mid-sequence). BoldOn and SavedCursor stay.
  void Begin();

  // Ends the current sequence without its final byte (the line stopped in it): the parameters
  // that arrived are kept, and nothing is carried out but a pending bold, as after every
  // sequence. Text() is then the bytes that arrived.
  void End(Screen& screen);

  // "[" followed by every byte taken for the current (or just ended) sequence, at most kMaxText
  // characters.
  std::string_view Text() const { return text_.View(); }

 private:
  bool Terminate(uint8_t b, Screen& screen);
  void EndParameter();
  void Execute(uint8_t letter, Screen& screen);

  std::array<uint8_t, 8> params_{1, 1, 1, 1, 1, 1, 1, 1};
  int count_ = 0;
  int digits_ = 0;  // digits of the parameter being read, at most two
  uint8_t value_ = 0;
  bool ended_ = false;
  SequenceText text_ = Bracket();

  static SequenceText Bracket() {
    SequenceText text;
    text.Append('[');
    return text;
  }
};

}  // namespace harbelin
