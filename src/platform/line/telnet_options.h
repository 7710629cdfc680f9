// The state of the telnet options of one call, both sides of each, kept by the Q method of
// RFC 1143 so that no exchange of requests can go on for ever. The link only ever asks to
// enable an option, never to disable one, so the states of a request to disable and the queue
// of opposite requests never arise.
//
// Two rules go further than the RFC, against a board that sends every answer back reversed: a
// refused request is answered once until the board withdraws it or data comes, and a side of
// an option that the board has switched kChangesWithoutData times without a data byte in
// between is switched on no more until data comes (switching it off is always agreed).
#pragma once

#include <array>
#include <cstdint>

namespace harbelin {

class TelnetOptions {
 public:
  // Whose side of an option: what this end does (WILL/WONT, asked by DO/DONT) or what the
  // board does (asked by WILL/WONT).
  enum class Side { kUs, kHim };
  static constexpr int kChangesWithoutData = 8;
  // The verbs, as RFC 854 codes them.
  static constexpr uint8_t kWill = 251, kWont = 252, kDo = 253, kDont = 254;

  // Which options this end agrees to on each side; all others are refused.
  struct Accepted {
    std::array<bool, 256> us{}, him{};
  };
  explicit TelnetOptions(const Accepted& accepted) : accepted_(accepted) {}

  // Starts this end's request to enable the option; true when the request (WILL for kUs, DO
  // for kHim) must be sent.
  bool Ask(Side side, uint8_t option);
  // Takes a WILL, WONT, DO or DONT from the board and returns the verb to answer with, or 0
  // for none.
  uint8_t Receive(uint8_t verb, uint8_t option);
  bool Enabled(Side side, uint8_t option) const { return State(side, option).q == Q::kYes; }
  // Data came from the board: its requests and changes count afresh.
  void DataArrived();

 private:
  enum class Q : uint8_t { kNo, kYes, kWantYes };
  struct One {
    Q q = Q::kNo;
    bool refused = false;  // the board's request was refused, since the last data
    uint8_t changes = 0;   // switched by the board since the last data
  };
  One& State(Side side, uint8_t option) { return (side == Side::kUs ? us_ : him_)[option]; }
  const One& State(Side side, uint8_t option) const {
    return (side == Side::kUs ? us_ : him_)[option];
  }
  uint8_t Enable(Side side, uint8_t option);
  uint8_t Disable(Side side, uint8_t option);

  Accepted accepted_;
  std::array<One, 256> us_{}, him_{};
  bool changed_since_data_ = false;  // some refused or changes to clear
};

}  // namespace harbelin
