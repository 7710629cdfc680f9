// A modem for tests of the dialer, behind a synchronous UART: it answers each dial command with
// the next answer the test gave, and a character that comes while a dial rings on abandons it
// with NO CARRIER, as a Hayes modem does. Everything the program sent is kept.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/test_line.h"

namespace harbelin {

class FakeModem : public TestLine {
 public:
  // What the modem says to each dial in turn, as it stands on the line ("\r\nBUSY\r\n", "7\r").
  // An empty answer, or none left, lets the dial ring on until a character comes.
  std::deque<std::string> answers;
  // Whether the command line is echoed (with its carriage return) before the answer.
  bool echo = false;
  // The command lines that dialled, without their carriage return.
  std::vector<std::string> dials;
  // Characters that abandoned a ringing dial.
  std::string abandoned_by;
  // Runs at each dial, with the number of dials so far: the moment for a test to press a key.
  std::function<void(size_t)> on_dial;

  size_t Send(const uint8_t* buf, size_t n) override {
    TestLine::Send(buf, n);
    for (size_t i = 0; i < n; ++i) Take(static_cast<char>(buf[i]));
    return n;
  }

 private:
  void Take(char c) {
    if (ringing_) {
      if (c == '\n') return;
      ringing_ = false;
      abandoned_by.push_back(c);
      incoming += "\r\nNO CARRIER\r\n";
      return;
    }
    if (c != '\r') {
      line_.push_back(c);
      return;
    }
    if (echo) incoming += line_ + "\r";
    std::string upper = line_;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // What comes before "AT" is no command, as on a modem.
    const size_t at = upper.find("AT");
    if (at != std::string::npos && upper.compare(at, 3, "ATD") == 0) {
      dials.push_back(line_.substr(at));
      if (on_dial) on_dial(dials.size());
      std::string answer;
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      }
      ringing_ = answer.empty();
      incoming += answer;
    }
    line_.clear();
  }

  std::string line_;
  bool ringing_ = false;
};

}  // namespace harbelin
