// The script language: which command a line names and what its argument is, the numbers the
// commands take, and when a #WAIT is over.
#include "script/script_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace harbelin {
namespace {

using enum ScriptCommand;

struct LineCase {
  const char* line;
  ScriptCommand command;
  const char* argument;
};

TEST(ScriptReaderTest, CommandsTheirSeparatorsAndArguments) {
  const LineCase kCases[] = {
      // Every command word, with the argument after the one separator character.
      {"#WAIT Name?", kWait, "Name?"},
      {"#SEND $BOARD~m", kSend, "$BOARD~m"},
      {"#DLAY 10", kDlay, "10"},
      {"#BEEP(1)", kBeep, "1)"},
      {"#MESS Logging on  ", kMess, "Logging on  "},
      {"#WRITELN Hello", kWriteln, "Hello"},
      {"#WRITE Hello", kWrite, "Hello"},
      {"#GETK", kGetk, ""},
      {"#CLS", kCls, ""},
      {"#RWIN", kRwin, ""},
      {"RWIN", kRwin, ""},
      {"#STOP", kStop, ""},
      {"#PRESERVE", kPreserve, ""},
      {"#DOS ls -l > list.txt", kDos, "ls -l > list.txt"},
      {"#DIAL 3", kDial, "3"},
      {"#MCRO 10", kMcro, "10"},
      {"#ATTR 31", kAttr, "31"},
      {"#BAUD 9600", kBaud, "9600"},
      {"#CAPT session.log", kCapt, "session.log"},
      {"#BREAK", kBreak, ""},
      {"#HANGUP", kHangup, ""},
      // The separator is any one character, and is skipped whatever it is.
      {"#SEND:hi", kSend, "hi"},
      {"#SENDhi", kSend, "i"},
      {"#SEND  two", kSend, " two"},
      {"#WAITING", kWait, "NG"},
      {"#DOSls", kDos, "s"},
      {"#SEND", kSend, ""},
      {"#SEND ", kSend, ""},
      {"#BEEP(", kBeep, ""},
      // Order: #WRITELN is tested before #WRITE, so only a line that is no #WRITELN is a
      // #WRITE, its argument from the 8th character on.
      {"#WRITELNx", kWriteln, ""},
      {"#WRITEL x", kWrite, " x"},
      {"#WRITE", kWrite, ""},
      // Whole-line commands must be exactly the word.
      {"#CLS ", kNone, ""},
      {"#STOP now", kNone, ""},
      {"RWIN ", kNone, ""},
      {"#RWINDOW", kNone, ""},
      {"#HANGUPS", kNone, ""},
      // Command words are upper case, at the very start of the line.
      {"#send hello", kNone, ""},
      {"#Wait Name?", kNone, ""},
      {" #SEND x", kNone, ""},
      {"", kNone, ""},
      {"; a comment", kNone, ""},
      {"#", kNone, ""},
  };
  for (const LineCase& c : kCases) {
    const ScriptInstruction got = ReadScriptLine(c.line);
    EXPECT_EQ(got.command, c.command) << '"' << c.line << '"';
    EXPECT_EQ(got.argument, c.argument) << '"' << c.line << '"';
  }
}

TEST(ScriptReaderTest, NumbersAreReadAsWritten) {
  const std::pair<const char*, int> kCases[] = {
      {"10", 10},         {"   10", 10},    {"10 ", 0},
      {"1 0", 0},         {"-5", -5},       {"+7", 7},
      {"0010", 10},       {"", 0},          {"-", 0},
      {" ", 0},           {"1a", 0},        {"0x10", 0},
      {"\t5", 0},         {"32767", 32767}, {"32768", 0},
      {"-32768", -32768}, {"-32769", 0},    {"99999999999999999999", 0},
  };
  for (const auto& [text, value] : kCases) {
    EXPECT_EQ(ScriptNumber(text), value) << '"' << text << '"';
  }
}

// #BAUD's speed is unsigned: 38400 is a speed, not a negative number.
TEST(ScriptReaderTest, SpeedsAreReadUnsigned) {
  const std::pair<const char*, unsigned> kCases[] = {
      {"38400", 38400}, {"57600", 57600}, {"  9600", 9600}, {"65535", 65535}, {"65536", 0},
      {"9600 ", 0},     {"-300", 0},      {"+300", 0},      {"", 0},          {"x", 0},
  };
  for (const auto& [text, value] : kCases) {
    EXPECT_EQ(ScriptSpeed(text), value) << '"' << text << '"';
  }
}

// recent as the terminal keeps it: 80 characters, the newest last.
std::string Recent(const std::string& tail) {
  return std::string(80 - tail.size(), ' ') + tail;
}

TEST(ScriptReaderTest, AWaitIsOverWhenItsTextIsTheNewestReceived) {
  const std::string long_text(80, 'x');
  struct Case {
    std::string line, recent;
    bool over;
  } kCases[] = {
      {"#WAIT Name?", Recent("Enter your Name?"), true},
      {"#WAIT Name?", Recent("your nAmE?"), true},  // letter case aside
      {"#WAIT name?", Recent("YOUR NAME?"), true},
      {"#WAIT Name?", Recent("Name? "), false},  // must be the newest bytes
      {"#WAIT Name?", Recent("Nam"), false},
      {"#WAIT:Name?", Recent("Name?"), true},  // any separator
      {"#WAIT  x", Recent("a x"), true},       // a blank after the separator counts
      {"#WAIT  x", Recent("ax"), false},
      {"#WAIT", Recent("anything"), true},  // no text: over at once
      {"#WAIT ", Recent("anything"), true},
      {"#WAIT " + long_text, long_text, true},                    // the whole of recent
      {"#WAIT y" + long_text, "y" + long_text.substr(1), false},  // longer than recent: never
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(WaitIsOver(c.line, c.recent), c.over) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace harbelin
