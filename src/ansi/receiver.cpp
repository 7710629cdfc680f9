#include "ansi/receiver.h"

namespace harbelin {

void Receiver::TakeAfterEscape(uint8_t b, Screen& screen, ReceiveSink& sink) {
  if (b == 0) return;  // the line wait cannot tell it from an empty ring
  if (b == '[') {
    parser.Begin();
    state_ = State::kSequence;
    return;
  }
  screen.Put(27);
  screen.Put(b);
  state_ = State::kText;
  const char other = static_cast<char>(b);
  sink.SequenceText(std::string_view(&other, 1));
}

void Receiver::EndSequence(Screen& screen, ReceiveSink& sink) {
  if (state_ == State::kEscape) {
    screen.Put(27);
  } else if (state_ == State::kSequence) {
    parser.End(screen);
    sink.SequenceText(parser.Text());
  }
  state_ = State::kText;
}

}  // namespace harbelin
