// The receive path of the terminal: what becomes of each byte received, pushed in one at a
// time. A byte outside an escape sequence goes to the sink first (printer, capture, RecentText,
// the download triggers), then acts on the screen: 0 shows a space, BEL rings, form feed clears
// the window bright white on black, ESC starts a sequence, any other byte is shown. After ESC
// the next byte decides: "[" hands the rest of the sequence to the interpreter
// (classic_interpreter.h), any other shows ESC and that byte. The bytes of a sequence reach only
// the screen and, as its text, the sink. No I/O here: the terminal loop, the tests, the fuzzer and
// the benchmark all push bytes through this same code.
//
// In the ANSI-BBS mode (AnsiMode, kept by session/ansi_mode.h) the bytes shown and every byte after
// an ESC go to the ANSI-BBS interpreter instead (bbs_interpreter.h), and form feed keeps the
// attribute; what reaches the sink is the same, plus the answers a sequence asks to be sent.
// In both modes a sequence that selects the speed of what the board sends (speed_request.h) is
// told to the sink too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ansi/bbs_interpreter.h"
#include "ansi/classic_interpreter.h"
#include "platform/console/screen.h"

namespace harbelin {

// Which interpreter draws the bytes: the classic one (classic_interpreter.h) or the ANSI-BBS one.
enum class AnsiMode : uint8_t { kClassic, kBbs };

class ReceiveSink {
 public:
  // A byte outside any sequence (ESC included), before it acts on the screen.
  virtual void Taken(uint8_t b) = 0;
  // A run of plain text (PlainText bytes), before it is shown: Taken for each byte, unless the
  // sink takes a run in one go.
  virtual void TakenRun(std::span<const uint8_t> run) {
    for (uint8_t b : run) Taken(b);
  }
  // The text of a sequence once it is over: "[" and the bytes of an ESC "[" sequence, or the
  // one byte after ESC; a capture with CaptureAnsi keeps it after the ESC it already holds.
  virtual void SequenceText(std::string_view text) = 0;
  // A received BEL.
  virtual void Bell() = 0;
  // Asked at each CR outside a sequence: whether it also ends the line (CR LF) before it acts.
  virtual bool AddLineFeeds() = 0;
  // Bytes a sequence asks to be sent to the board (a cursor position report); a sink without a
  // line drops them.
  virtual void Answer(std::string_view /*bytes*/) {}
  // The board asked for the speed of what it sends (ESC [ Ps1 ; Ps2 * r, speed_request.h): bps,
  // 0 for as fast as the line goes. A sink without a line ignores it.
  virtual void SelectSpeed(uint32_t /*bps*/) {}

 protected:
  ~ReceiveSink() = default;
};

class Receiver {
 public:
  // The interpreters' states kept between sequences (BoldOn, the saved cursor).
  ClassicInterpreter parser;
  BbsInterpreter bbs;

  AnsiMode Mode() const { return mode_; }
  // Switches the interpreter between sequences; leaving the ANSI-BBS mode also gives the blink
  // bit its classic meaning again.
  void SetMode(AnsiMode mode, Screen& screen);

  // Takes one received byte. A template so that a final sink's calls are direct in the flood of
  // text; the escape path passes any ReceiveSink.
  template <typename Sink>
  void Take(uint8_t b, Screen& screen, Sink& sink) {
    switch (state_) {
      case State::kText:
        TakeText(b, screen, sink);
        break;
      case State::kEscape:
        TakeAfterEscape(b, screen, sink);
        break;
      case State::kSequence:
        if (parser.Feed(b, screen)) {
          state_ = State::kText;
          sink.SequenceText(parser.Text());
          AskedSpeed(parser.Text(), sink);
        }
        break;
      case State::kBbsSequence:
        TakeBbs(b, screen, sink);
        break;
    }
  }

  // Takes the plain text at the front of bytes as Take would, byte by byte, and returns how many
  // bytes that was: none inside a sequence or when the first byte is not plain text. The terminal
  // takes a flood's text in such runs: the sink gets the run, then the screen shows it.
  template <typename Sink>
  size_t TakePlainText(std::span<const uint8_t> bytes, Screen& screen, Sink& sink) {
    if (state_ != State::kText) return 0;
    size_t n = 0;
    while (n < bytes.size() && PlainText(bytes[n])) ++n;
    const std::span<const uint8_t> run = bytes.first(n);
    sink.TakenRun(run);
    if (mode_ == AnsiMode::kBbs) {
      for (uint8_t b : run) bbs.Put(b, screen);
    } else {
      screen.PutGlyphs(run);
    }
    return n;
  }

  // Whether the text path only shows b, as a glyph, and stays in text, so that a run of such
  // bytes can be taken together without a look at anything between them. The control bytes are
  // not plain: the text path and the screen act on some, and the download triggers of the sink,
  // which may run a program that reads the line, end on others.
  bool PlainText(uint8_t b) const { return b >= 0x20; }

  // True between an ESC and the end of its sequence.
  bool InSequence() const { return state_ != State::kText; }

  // The line stopped in the middle of a sequence (quiet, or its carrier gone): what arrived is
  // carried out as any sequence is (a lone ESC shows as its glyph) and the path is back in text.
  void EndSequence(Screen& screen, ReceiveSink& sink);

 private:
  enum class State : uint8_t { kText, kEscape, kSequence, kBbsSequence };

  template <typename Sink>
  void TakeText(uint8_t b, Screen& screen, Sink& sink) {
    sink.Taken(b);
    const bool bbs_mode = mode_ == AnsiMode::kBbs;
    if (b == 13 && sink.AddLineFeeds()) Show('\r', '\n', screen);
    switch (b) {
      case 0:
        Show(' ', screen);
        break;
      case 7:
        sink.Bell();
        break;
      case 12:
        if (bbs_mode) {
          bbs.FormFeed(screen);
        } else {
          screen.attr = 0x0F;
          screen.ClearWindow();
        }
        break;
      case 27:
        if (bbs_mode) bbs.Begin();
        state_ = bbs_mode ? State::kBbsSequence : State::kEscape;
        break;
      default:
        Show(b, screen);
    }
  }
  // Text output through the interpreter of the mode.
  void Show(uint8_t b, Screen& screen) {
    if (mode_ == AnsiMode::kBbs) {
      bbs.Put(b, screen);
    } else {
      screen.Put(b);
    }
  }
  void Show(uint8_t a, uint8_t b, Screen& screen) {
    Show(a, screen);
    Show(b, screen);
  }
  void TakeAfterEscape(uint8_t b, Screen& screen, ReceiveSink& sink);
  // A finished sequence that asks for a speed tells the sink.
  static void AskedSpeed(std::string_view text, ReceiveSink& sink);
  void TakeBbs(uint8_t b, Screen& screen, ReceiveSink& sink);

  State state_ = State::kText;
  AnsiMode mode_ = AnsiMode::kClassic;
};

}  // namespace harbelin
