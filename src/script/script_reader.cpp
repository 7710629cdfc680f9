#include "script/script_reader.h"

#include <array>
#include <cstdint>
#include <optional>

#include "ui/text_helpers.h"

namespace harbelin {
namespace {

constexpr std::string_view kWaitWord = "#WAIT";

// One row of kWords. Order matters where one word begins another: "#WRITELN" stands before
// "#WRITE", which would otherwise take its lines.
struct CommandWord {
  std::string_view word;
  ScriptCommand command;
  // Where the argument starts (1-based), or 0 when the line must be exactly the word.
  size_t argument_at;
};

// In the order in which lines are tested: the first word the line begins with wins.
constexpr std::array<CommandWord, 21> kWords = {{
    {kWaitWord, ScriptCommand::kWait, 7},       {"#SEND", ScriptCommand::kSend, 7},
    {"#DLAY", ScriptCommand::kDlay, 7},         {"RWIN", ScriptCommand::kRwin, 0},
    {"#BEEP(", ScriptCommand::kBeep, 7},        {"#MESS", ScriptCommand::kMess, 7},
    {"#WRITELN", ScriptCommand::kWriteln, 10},  {"#WRITE", ScriptCommand::kWrite, 8},
    {"#GETK", ScriptCommand::kGetk, 0},         {"#CLS", ScriptCommand::kCls, 0},
    {"#RWIN", ScriptCommand::kRwin, 0},         {"#STOP", ScriptCommand::kStop, 0},
    {"#PRESERVE", ScriptCommand::kPreserve, 0}, {"#DOS", ScriptCommand::kDos, 6},
    {"#DIAL", ScriptCommand::kDial, 7},         {"#MCRO", ScriptCommand::kMcro, 7},
    {"#ATTR", ScriptCommand::kAttr, 7},         {"#BAUD", ScriptCommand::kBaud, 7},
    {"#CAPT", ScriptCommand::kCapt, 7},         {"#BREAK", ScriptCommand::kBreak, 0},
    {"#HANGUP", ScriptCommand::kHangup, 0},
}};

// The decimal digits from position i to the end of the argument, when there are some, nothing
// else, and their value is no more than limit; the value is bounded before it can overflow.
std::optional<int32_t> Digits(std::string_view argument, size_t i, int32_t limit) {
  if (i == argument.size()) return std::nullopt;
  int32_t value = 0;
  for (; i < argument.size(); ++i) {
    const char c = argument[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

size_t SkipBlanks(std::string_view argument) {
  size_t i = 0;
  while (i < argument.size() && argument[i] == ' ') ++i;
  return i;
}

}  // namespace

ScriptInstruction ReadScriptLine(std::string_view line) {
  for (const CommandWord& entry : kWords) {
    if (entry.argument_at == 0) {
      // The match is exact, so "#CLS" with a trailing space is not a command.
      if (line == entry.word) return {entry.command, {}};
    } else if (line.starts_with(entry.word)) {
      // For "#SEND abc" argument_at 7 gives index 6, the "a"; the character between word and
      // argument is skipped unseen. A bare "#SEND" has only 5 characters, where substr(6) would
      // throw, so it gets an empty argument.
      const size_t from = entry.argument_at - 1;
      return {entry.command, std::string(from < line.size() ? line.substr(from) : "")};
    }
  }
  return {};
}

int16_t ScriptNumber(std::string_view argument) {
  size_t i = SkipBlanks(argument);
  bool negative = false;
  if (i < argument.size() && (argument[i] == '-' || argument[i] == '+')) {
    negative = argument[i] == '-';
    ++i;
  }
  const std::optional<int32_t> value = Digits(argument, i, negative ? 32768 : 32767);
  return value ? static_cast<int16_t>(negative ? -*value : *value) : int16_t{0};
}

uint16_t ScriptSpeed(std::string_view argument) {
  return static_cast<uint16_t>(Digits(argument, SkipBlanks(argument), UINT16_MAX).value_or(0));
}

bool IsWaitLine(std::string_view script_line) {
  return script_line.starts_with(kWaitWord);
}

bool WaitIsOver(std::string_view script_line, std::string_view recent) {
  const size_t skip = kWaitWord.size() + 1;
  // "#WAIT" with no text after it is over at once.
  if (script_line.size() <= skip) return true;
  const size_t n = script_line.size() - skip;
  // Too little has arrived yet; this also keeps the subtraction below from wrapping.
  if (n > recent.size()) return false;
  // The text must stand at the very end of what arrived, in either letter case. "#WAIT login:"
  // compares the last 6 characters, so "Login:" ends the wait but "Login: " with a space behind it
  // does not.
  return UpperStr(recent.substr(recent.size() - n)) == UpperStr(script_line.substr(skip));
}

std::string ScriptFileName(std::string_view stem) {
  return std::string(stem) + ".scr";
}

}  // namespace harbelin
