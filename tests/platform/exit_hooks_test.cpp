/*
 * Follows a program's end from the raise to the report: RunError and Halt throw, RunToEnd turns
 * what was thrown into an ExitState, RunTimeReport words it for the user, and RunExitChain passes
 * it to the installed hooks. The hook in force and the exit state are global to the process, as
 * are the variables the test hooks use. Each chain test therefore clears the record and installs
 * its own hooks before it runs the chain.
 */
#include "platform/exit_hooks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace harbelin {
namespace {

// Returns a copy of the error, so that two raises can be compared after their handlers have ended.
// ADD_FAILURE stands in for FAIL, which cannot be used in a function that returns a value; the
// dummy with code 0 then lets the test go on.
RunTimeError Caught(void (*raise)()) {
  try {
    raise();
  } catch (const RunTimeError& e) {
    return e;
  }
  ADD_FAILURE() << "no run-time error raised";
  return RunTimeError(0, "", 0, 0);
}

// RaiseHere and RaiseThere must keep their RunError calls on different lines of this one file,
// because the test expects equal segments and different offsets.
void RaiseHere() {
  RunError(100, "harbelin.cnf", "shorter than 512 bytes");
}
void RaiseThere() {
  RunError(2, "", "no file name");
}

TEST(RunError, CarriesTheCodeTheWordsAndAStablePlace) {
  RunTimeError first = Caught(RaiseHere);
  RunTimeError again = Caught(RaiseHere);
  RunTimeError other = Caught(RaiseThere);
  EXPECT_EQ(first.code, 100);
  EXPECT_EQ(first.words, "harbelin.cnf: shorter than 512 bytes");
  EXPECT_EQ(other.code, 2);
  EXPECT_EQ(other.words, "no file name");
  EXPECT_EQ(first.segment, again.segment);
  EXPECT_EQ(first.offset, again.offset);
  EXPECT_EQ(first.segment, other.segment);  // the same source file
  EXPECT_NE(first.offset, other.offset);    // another line
  EXPECT_EQ(std::string(first.what()), "Run-time error 100 at " + std::to_string(first.segment) +
                                           ":" + std::to_string(first.offset) +
                                           ": harbelin.cnf: shorter than 512 bytes");
}

// Whatever the body throws ends up as an exit state; the report is what the user reads after
// the end when no hook took it over.
TEST(RunToEnd, TurnsEveryEndIntoAnExitStateAndItsReport) {
  struct Case {
    const char* name;
    std::function<void()> body;
    int code, signal;
    std::string words;
  };
  const Case cases[] = {
      {"return", [] {}, 0, 0, ""},
      {"halt", [] { Halt(1); }, 1, 0, ""},
      {"signal",
       [] {
         // 143 is 128 + 15, the shell's usual status for a program ended by signal 15. The signal
         // must survive in its own field beside the code.
         throw ProgramHalt{143, 15};
       },
       143, 15, ""},
      {"run-time error", RaiseHere, 100, 0, "harbelin.cnf: shorter than 512 bytes"},
      {"memory", [] { throw std::bad_alloc(); }, 203, 0,
       "Heap overflow: the program ran out of memory"},
      {"library", [] { throw std::out_of_range("vector::at"); }, 255, 0,
       "Unexpected failure: vector::at"},
      {"anything", [] { throw 42; }, 255, 0, "Unexpected failure of an unknown kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExitState end = RunToEnd(c.body);
    EXPECT_EQ(end.code, c.code);
    EXPECT_EQ(end.signal, c.signal);
    EXPECT_EQ(end.words, c.words);
    // In this table, words are given exactly for the run-time errors, so empty words also mean
    // that no report is due.
    EXPECT_EQ(end.run_time_error, !c.words.empty());
    std::vector<std::string> report = RunTimeReport(end);
    if (c.words.empty()) {
      EXPECT_TRUE(report.empty());
      continue;
    }
    // A three-digit code and two four-digit hexadecimal numbers make 31 characters, which fit with
    // the terminating null. The report writes the place in hexadecimal, whereas what() above
    // writes it in decimal.
    char head[40];
    std::snprintf(head, sizeof head, "Runtime error %d at %04X:%04X.", c.code, end.segment,
                  end.offset);
    EXPECT_EQ(report, (std::vector<std::string>{head, c.words}));
    end.report_suppressed = true;  // the exit handler showed it in its box
    EXPECT_TRUE(RunTimeReport(end).empty());
  }
  // Only our own raise sites have a place; the others report 0000:0000.
  EXPECT_EQ(RunTimeReport(RunToEnd([] { throw std::bad_alloc(); }))[0],
            "Runtime error 203 at 0000:0000.");
  EXPECT_NE(RunTimeReport(RunToEnd(RaiseHere))[0], "Runtime error 100 at 0000:0000.");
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
// Once the chain is built, saved_a is null, saved_b is HookA and saved_c is HookB. Each hook puts
// its saved one back in force, which is how RunExitChain finds the next to run, and the null from
// HookA ends it.
ExitHook saved_a, saved_b, saved_c;
void HookA() {
  ran.push_back("A" + std::to_string(TheExitState().code));
  SetExitHook(saved_a);
}
void HookB() {
  ran.push_back("B" + std::to_string(TheExitState().code));
  // Changes the shared state, not a copy, so the test still finds the flag set after the chain has
  // ended.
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

// ForgetfulHook never calls SetExitHook, so the null found at the end comes from RunExitChain
// itself. If the hook stayed in force, the chain would run it again and again.
TEST(ExitChain, AHookThatPutsNothingBackRunsOnceAndEndsTheChain) {
  ran.clear();
  SetExitHook(ForgetfulHook);
  RunExitChain(ExitState{});
  EXPECT_EQ(ran, std::vector<std::string>{"F"});
  EXPECT_EQ(GetExitHook(), nullptr);
}

}  // namespace
}  // namespace harbelin
