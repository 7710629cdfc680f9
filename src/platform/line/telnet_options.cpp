/*
 * Answers the board's telnet option requests from a table of states, one for each side of each
 * option. Receive turns a verb into a side and a call of Enable or Disable, which change the state
 * and choose the reply. Ask marks a request of this end as pending, and its answer comes back
 * through the same two methods. DataArrived lifts the limits that replies build up.
 */
#include "platform/line/telnet_options.h"

#include <initializer_list>

namespace harbelin {
namespace {

// The verbs that agree to and refuse a request for a side.
uint8_t Agree(TelnetOptions::Side side) {
  return side == TelnetOptions::Side::kUs ? TelnetOptions::kWill : TelnetOptions::kDo;
}
uint8_t Refuse(TelnetOptions::Side side) {
  return side == TelnetOptions::Side::kUs ? TelnetOptions::kWont : TelnetOptions::kDont;
}

}  // namespace

bool TelnetOptions::Ask(Side side, uint8_t option) {
  One& one = State(side, option);
  // An option that is on or already asked for sends nothing, so repeated calls cannot repeat the
  // request.
  if (one.q != Q::kNo) return false;
  one.q = Q::kWantYes;
  return true;
}

uint8_t TelnetOptions::Receive(uint8_t verb, uint8_t option) {
  switch (verb) {
    case kWill:
      return Enable(Side::kHim, option);
    case kWont:
      return Disable(Side::kHim, option);
    case kDo:
      return Enable(Side::kUs, option);
    case kDont:
      return Disable(Side::kUs, option);
    default:
      return 0;
  }
}

uint8_t TelnetOptions::Enable(Side side, uint8_t option) {
  One& one = State(side, option);
  const auto& accepted = side == Side::kUs ? accepted_.us : accepted_.him;
  switch (one.q) {
    case Q::kYes:
      return 0;
    case Q::kWantYes:  // the board agrees to our request
      one.q = Q::kYes;
      return 0;
    case Q::kNo:
      // Switching on and off both count: after four WILL and WONT pairs changes is 8, and the
      // fifth WILL is refused.
      if (accepted[option] && one.changes < kChangesWithoutData) {
        one.q = Q::kYes;
        ++one.changes;
        changed_since_data_ = true;
        return Agree(side);
      }
      if (one.refused) return 0;
      one.refused = true;
      changed_since_data_ = true;
      return Refuse(side);
  }
  return 0;
}

uint8_t TelnetOptions::Disable(Side side, uint8_t option) {
  One& one = State(side, option);
  switch (one.q) {
    case Q::kNo:  // the board withdraws a request, or repeats what is so
      // Forgetting the refusal lets a later request be answered again.
      one.refused = false;
      return 0;
    case Q::kWantYes:  // the board refuses our request
      one.q = Q::kNo;
      return 0;
    case Q::kYes:
      one.q = Q::kNo;
      ++one.changes;
      changed_since_data_ = true;
      return Refuse(side);
  }
  return 0;
}

void TelnetOptions::DataArrived() {
  // Spares a walk over both tables for data that follows no change.
  if (!changed_since_data_) return;
  changed_since_data_ = false;
  for (auto* sides : {&us_, &him_}) {
    for (One& one : *sides) {
      one.refused = false;
      one.changes = 0;
    }
  }
}

}  // namespace harbelin
