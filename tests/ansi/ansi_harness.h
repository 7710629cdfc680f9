// The terminal's receive path (ansi/receiver.h) on a screen, without the line, the printer, the
// triggers or the key wait: for the tests, the fuzzer and the benchmark. The bytes that would
// reach a capture file with escape sequences captured are kept as well, and the answers that
// would go to the board.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "ansi/receiver.h"
#include "platform/console/ink_table.h"
#include "platform/console/screen.h"

namespace harbelin {

class AnsiHarness final : public ReceiveSink {
 public:
  explicit AnsiHarness(Screen& screen, bool keep_capture = true, AnsiMode mode = AnsiMode::kClassic)
      : screen_(screen), keep_capture_(keep_capture) {
    receiver.SetMode(mode, screen);
  }

  void Feed(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<uint8_t>(c));
  }
  void Feed(uint8_t b) { receiver.Take(b, screen_, *this); }
  // The line went quiet: an unfinished sequence ends.
  void EndSequence() { receiver.EndSequence(screen_, *this); }
  // The bytes as the terminal takes them from the line: plain text in runs of up to `run` bytes,
  // every other byte alone.
  void FeedRuns(std::string_view bytes, size_t run) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = 0; at < bytes.size();) {
      const std::span<const uint8_t> ahead(data + at, std::min(run, bytes.size() - at));
      const size_t taken = receiver.TakePlainText(ahead, screen_, *this);
      if (taken == 0) Feed(data[at++]);
      at += taken;
    }
  }

  Receiver receiver;
  ClassicInterpreter& parser = receiver.parser;
  // The bytes a capture file would hold, and the final bytes of the sequences received.
  std::string capture;
  std::string answers;
  std::array<bool, 256> finals_seen{};

  void Taken(uint8_t b) override {
    if (keep_capture_) capture.push_back(static_cast<char>(b));
  }
  void SequenceText(std::string_view text) override {
    if (text.front() == '[') finals_seen[static_cast<uint8_t>(text.back())] = true;
    if (keep_capture_) capture.append(text);
  }
  void Bell() override {}
  bool AddLineFeeds() override { return false; }
  void Answer(std::string_view bytes) override { answers.append(bytes); }

 private:
  Screen& screen_;
  bool keep_capture_;
};

// The terminal as a board finds it, for the interpreters' tests: the status line takes row 25,
// so the window is rows 1-24; every cell holds an 'x', the cursor is at column 3 of row 2, the
// colour yellow on blue.
inline Screen StartScreen() {
  Screen screen(25);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= Screen::kColumns; ++col) screen.Set(col, row, Cell{'x', 0x07});
  }
  screen.SetWindow(1, 1, 80, 24);
  screen.GotoXY(3, 2);
  screen.attr = 0x1E;
  return screen;
}

// The characters of `count` cells of a row from column `first`.
inline std::string RowText(const Screen& screen, int row, int first = 1, int count = 10) {
  std::string text;
  for (int col = first; col < first + count; ++col) {
    text.push_back(static_cast<char>(screen.Get(col, row).ch));
  }
  return text;
}

// A cell as it is drawn: glyph, attribute and the 24-bit colours it has of its own.
struct ShownCell {
  uint8_t ch = ' ', attr = 0x07;
  TrueColour fg{}, bg{};
  bool operator==(const ShownCell&) const = default;
  friend void PrintTo(const ShownCell& cell, std::ostream* out) {
    auto colour = [&](TrueColour c) {
      if (!c.on) return std::string("-");
      return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
    };
    *out << "'" << cell.ch << "' " << std::hex << int{cell.attr} << std::dec << " "
         << colour(cell.fg) << " on " << colour(cell.bg);
  }
};

inline ShownCell ShownAt(const Screen& screen, int col, int row) {
  const Cell cell = screen.Get(col, row);
  const Ink* ink = InkOf(cell);
  return ShownCell{cell.ch, cell.attr, ink ? ink->fg : TrueColour{}, ink ? ink->bg : TrueColour{}};
}

}  // namespace harbelin
