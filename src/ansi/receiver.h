// The receive path of the terminal: what becomes of each byte received, pushed in one at a
// time. A byte outside an escape sequence goes to the sink first (printer, capture, RecentText,
// the download triggers), then acts on the screen: 0 shows a space, BEL rings, form feed clears
// the window bright white on black, ESC starts a sequence, any other byte is shown. After ESC
// the next byte decides: "[" hands the rest of the sequence to the interpreter (ansi_parser.h),
// any other shows ESC and that byte. The bytes of a sequence reach only the screen and, as its
// text, the sink. No I/O here: the terminal loop, the tests, the fuzzer and the benchmark all
// push bytes through this same code.
#pragma once

#include <cstdint>
#include <string_view>

#include "ansi/ansi_parser.h"
#include "platform/console/screen.h"

namespace harbelin {

class ReceiveSink {
 public:
  // A byte outside any sequence (ESC included), before it acts on the screen.
  virtual void Taken(uint8_t b) = 0;
  // The text of a sequence once it is over: "[" and the bytes of an ESC "[" sequence, or the
  // one byte after ESC; a capture with CaptureAnsi keeps it after the ESC it already holds.
  virtual void SequenceText(std::string_view text) = 0;
  // A received BEL.
  virtual void Bell() = 0;
  // Asked at each CR outside a sequence: whether it also ends the line (CR LF) before it acts.
  virtual bool AddLineFeeds() = 0;

 protected:
  ~ReceiveSink() = default;
};

class Receiver {
 public:
  // The interpreter's state kept between sequences (BoldOn, SavedCursor).
  AnsiParser parser;

  // Takes one received byte. A template so that a final sink's calls are direct in the flood of
  // text; the escape path passes any ReceiveSink.
  template <typename Sink>
  void Take(uint8_t b, Screen& screen, Sink& sink) {
    if (state_ == State::kText) {
      TakeText(b, screen, sink);
    } else if (state_ == State::kEscape) {
      TakeAfterEscape(b, screen, sink);
    } else if (parser.Feed(b, screen)) {
      state_ = State::kText;
      sink.SequenceText(parser.Text());
    }
  }

  // True between an ESC and the end of its sequence.
  bool InSequence() const { return state_ != State::kText; }

  // The line stopped in the middle of a sequence (quiet, or its carrier gone): what arrived is
  // carried out as any sequence is (a lone ESC shows as its glyph) and the path is back in text.
  void EndSequence(Screen& screen, ReceiveSink& sink);

 private:
  enum class State : uint8_t { kText, kEscape, kSequence };

  template <typename Sink>
  void TakeText(uint8_t b, Screen& screen, Sink& sink) {
    sink.Taken(b);
    if (b == 13 && sink.AddLineFeeds()) screen.WriteLine();
    switch (b) {
      case 0:
        screen.Put(' ');
        break;
      case 7:
        sink.Bell();
        break;
      case 12:
        screen.attr = 0x0F;
        screen.ClearWindow();
        break;
      case 27:
        state_ = State::kEscape;
        break;
      default:
        screen.Put(b);
    }
  }
  void TakeAfterEscape(uint8_t b, Screen& screen, ReceiveSink& sink);

  State state_ = State::kText;
};

}  // namespace harbelin
