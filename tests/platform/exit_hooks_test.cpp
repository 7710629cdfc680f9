#include "platform/exit_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harbelin {
namespace {

RunTimeError Caught(void (*raise)()) {
  try {
    raise();
  } catch (const RunTimeError& e) {
    return e;
  }
  ADD_FAILURE() << "no run-time error raised";
  return RunTimeError(0, 0, 0);
}

void RaiseHere() {
  RunError(100);
}
void RaiseThere() {
  RunError(2);
}

TEST(RunError, CarriesTheCodeAndAStablePlace) {
  RunTimeError first = Caught(RaiseHere);
  RunTimeError again = Caught(RaiseHere);
  RunTimeError other = Caught(RaiseThere);
  EXPECT_EQ(first.code, 100);
  EXPECT_EQ(other.code, 2);
  EXPECT_EQ(first.segment, again.segment);
  EXPECT_EQ(first.offset, again.offset);
  EXPECT_EQ(first.segment, other.segment);  // the same source file
  EXPECT_NE(first.offset, other.offset);    // another line
  EXPECT_EQ(std::string(first.what()), "Run-time error 100 at " + std::to_string(first.segment) +
                                           ":" + std::to_string(first.offset));
}

TEST(Halt, EndsWithTheExitCode) {
  try {
    Halt(3);
    FAIL();
  } catch (const ProgramHalt& halt) {
    EXPECT_EQ(halt.code, 3);
  }
}

// Three modules chained in order A, B, C, each the way a module does it: keep the hook in
// force, install its own, and put the kept one back when it runs.
std::vector<std::string> ran;
ExitHook saved_a, saved_b, saved_c;
void HookA() {
  ran.push_back("A" + std::to_string(TheExitState().code));
  SetExitHook(saved_a);
}
void HookB() {
  ran.push_back("B" + std::to_string(TheExitState().code));
  TheExitState().report_suppressed = true;
  SetExitHook(saved_b);
}
void HookC() {
  ran.push_back("C" + std::to_string(TheExitState().code));
  SetExitHook(saved_c);
}
void ForgetfulHook() {
  ran.push_back("F");
}

TEST(ExitChain, RunsTheLastChainedFirstAndEachSeesTheEnd) {
  ran.clear();
  SetExitHook(nullptr);
  saved_a = GetExitHook();
  SetExitHook(HookA);
  saved_b = GetExitHook();
  SetExitHook(HookB);
  saved_c = GetExitHook();
  SetExitHook(HookC);

  ExitState end;
  end.code = 100;
  end.run_time_error = true;
  end.segment = 12;
  end.offset = 34;
  RunExitChain(end);
  EXPECT_EQ(ran, (std::vector<std::string>{"C100", "B100", "A100"}));
  EXPECT_TRUE(TheExitState().report_suppressed);
  EXPECT_EQ(TheExitState().segment, 12);
  EXPECT_EQ(GetExitHook(), nullptr);
}

TEST(ExitChain, AHookThatPutsNothingBackRunsOnceAndEndsTheChain) {
  ran.clear();
  SetExitHook(ForgetfulHook);
  RunExitChain(ExitState{});
  EXPECT_EQ(ran, std::vector<std::string>{"F"});
  EXPECT_EQ(GetExitHook(), nullptr);
}

}  // namespace
}  // namespace harbelin
