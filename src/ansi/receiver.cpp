/*
 * Carries received bytes through escape sequences until state_ is back at kText. A finished
 * ANSI-BBS sequence gives the sink its text, then its answer, then a speed request. One cut off by
 * a stopped line gives at most its text.
 */
#include "ansi/receiver.h"

#include "ansi/speed_request.h"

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

void Receiver::TakeBbs(uint8_t b, Screen& screen, ReceiveSink& sink) {
  const BbsInterpreter::Step step = bbs.Feed(b, screen);
  if (step == BbsInterpreter::Step::kMore) return;
  sink.SequenceText(bbs.Text());
  if (!bbs.Answer().empty()) sink.Answer(bbs.Answer());
  AskedSpeed(bbs.Text(), sink);
  if (step == BbsInterpreter::Step::kEndedByEscape) {
    // The ESC that ended this sequence is already consumed, so the next one starts here and state_
    // stays kBbsSequence; Begin() has to come after the last use of Text().
    bbs.Begin();
  } else {
    state_ = State::kText;
  }
}

void Receiver::AskedSpeed(std::string_view text, ReceiveSink& sink) {
  if (const std::optional<uint32_t> bps = RequestedSpeed(text)) sink.SelectSpeed(*bps);
}

void Receiver::EndSequence(Screen& screen, ReceiveSink& sink) {
  if (state_ == State::kEscape) {
    screen.Put(27);
  } else if (state_ == State::kSequence) {
    // End() still applies a pending bold, so the screen's attribute can change here.
    parser.End(screen);
    sink.SequenceText(parser.Text());
  } else if (state_ == State::kBbsSequence) {
    // Unfinished, it is not carried out; a lone ESC shows nothing.
    bbs.End();
    if (!bbs.Text().empty()) sink.SequenceText(bbs.Text());
  }
  state_ = State::kText;
}

void Receiver::SetMode(AnsiMode mode, Screen& screen) {
  mode_ = mode;
  bbs.ForgetWrap();
  if (mode == AnsiMode::kClassic) screen.SetBrightBackgrounds(false);
}

}  // namespace harbelin
