// What the terminal's receive step does with each received byte, without the line, the printer,
// the triggers or the key wait: the screen of the tests, the fuzzer and the benchmark. The bytes
// that would reach a capture file with escape sequences captured are kept as well.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ansi/ansi_parser.h"
#include "platform/console/screen.h"

namespace harbelin {

class AnsiHarness {
 public:
  explicit AnsiHarness(Screen& screen, bool keep_capture = true)
      : screen_(screen), keep_capture_(keep_capture) {}

  void Feed(std::string_view bytes) {
    for (char c : bytes) Feed(static_cast<uint8_t>(c));
  }

  void Feed(uint8_t b) {
    switch (state_) {
      case State::kText:
        Capture(b);
        if (b == 27) {
          state_ = State::kEscape;
        } else if (b == 0) {
          screen_.Put(' ');
        } else if (b == 12) {
          screen_.attr = 0x0F;
          screen_.ClearWindow();
        } else {
          screen_.Put(b);
        }
        break;
      case State::kEscape:
        if (b == 0) break;  // the line wait skips it
        if (b == '[') {
          state_ = State::kSequence;
          break;
        }
        screen_.Put(27);
        screen_.Put(b);
        Capture(b);
        state_ = State::kText;
        break;
      case State::kSequence:
        if (parser.Feed(b, screen_)) {
          finals_seen[static_cast<uint8_t>(parser.Text().back())] = true;
          if (keep_capture_) capture.append(parser.Text());
          state_ = State::kText;
        }
        break;
    }
  }

  AnsiParser parser;
  // The bytes a capture file would hold, and the final bytes of the sequences received.
  std::string capture;
  std::array<bool, 256> finals_seen{};

 private:
  enum class State { kText, kEscape, kSequence };

  void Capture(uint8_t b) {
    if (keep_capture_) capture.push_back(static_cast<char>(b));
  }

  Screen& screen_;
  bool keep_capture_;
  State state_ = State::kText;
};

}  // namespace harbelin
