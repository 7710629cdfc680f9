// A test of the built-in modem's calls: the modem driven by the test's loop (modem_driver.h),
// the answers the user would give to what a call asks, and the questions it was asked. While
// the user is asked, the modem's descriptors must stay quiet: its wait costs nothing.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/line/call_questions.h"
#include "support/modem_driver.h"
#include "support/tmux_session.h"

namespace harbelin {

class ModemCallTest : public ::testing::Test {
 protected:
  ModemCallTest() {
    SetCallAnswerer([this](const CallQuestion& question) -> std::optional<std::string> {
      asked.push_back(question);
      std::vector<pollfd> fds;
      driver.modem().AddPollFds(fds, false);
      if (poll(fds.data(), fds.size(), 0) != 0) ++busy_while_asked;
      if (question.kind == CallQuestion::Kind::kNotice || answers.empty()) return std::nullopt;
      std::optional<std::string> answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  ~ModemCallTest() override { SetCallAnswerer(nullptr); }
  void TearDown() override { EXPECT_EQ(busy_while_asked, 0); }

  void Type(const std::string& text) { ASSERT_TRUE(driver.Type(text)); }
  // Turns the modem's echo off, so that what the program receives is the modem's answers.
  void EchoOff() {
    Type("ATE0\r");
    ASSERT_TRUE(driver.DteEndsWith("OK\r\n"));
  }
  bool Shows(const std::string& text) {
    return driver.PumpUntil([&] { return dte.find(text) != std::string::npos; }, kDeadlineMs);
  }
  // Dials, and waits until what the program received holds expect_end (a board may already
  // have sent its welcome behind the CONNECT when the test looks).
  ::testing::AssertionResult Dial(const std::string& target, const std::string& expect_end) {
    dte.clear();
    if (!driver.Type("ATDT " + target + "\r")) return ::testing::AssertionFailure() << "typed";
    if (Shows(expect_end)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "dialling " << target << " gave: " << dte;
  }

  std::deque<std::optional<std::string>> answers;  // given in turn; then every question refused
  std::vector<CallQuestion> asked;
  int busy_while_asked = 0;
  ModemDriver driver;
  std::string& dte = driver.dte;
};

}  // namespace harbelin
