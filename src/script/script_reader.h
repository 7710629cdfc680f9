// The script language without any I/O: one line of a script file in, the command it names and
// its argument out; the numbers commands take; the test that ends a #WAIT. The interpreter
// (script.h) reads the file and carries the commands out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harbelin {

// The twenty commands; kNone for a line that names none (an empty line, a comment), which is
// skipped. #RWIN and RWIN are both kRwin.
enum class ScriptCommand : uint8_t {
  kNone,
  kWait,
  kSend,
  kDlay,
  kBeep,
  kMess,
  kWriteln,
  kWrite,
  kGetk,
  kCls,
  kRwin,
  kStop,
  kPreserve,
  kDos,
  kDial,
  kMcro,
  kAttr,
  kBaud,
  kCapt,
  kBreak,
  kHangup,
};

struct ScriptInstruction {
  ScriptCommand command = ScriptCommand::kNone;
  // The rest of the line after the command word and the one separator character that follows
  // it (for #BEEP( the digit and what follows); empty for commands that take none.
  std::string argument;
};

// The command of a line. Command words are upper case and compared case-sensitively, in a fixed
// order, so that #WRITELN is never taken for #WRITE; a command without an argument must be the
// whole line.
ScriptInstruction ReadScriptLine(std::string_view line);

// A numeric argument: an optional sign and decimal digits after any leading blanks, as a 16-bit
// signed number. Anything else (a trailing blank, a letter, no digit, a value beyond the range)
// reads as 0.
int16_t ScriptNumber(std::string_view argument);
// The speed of #BAUD, read unsigned: decimal digits after any leading blanks, up to 65535.
// Anything else (a sign, a trailing blank, a letter, no digit, a larger value) reads as 0.
uint16_t ScriptSpeed(std::string_view argument);

// Whether the line read is a #WAIT, whose text the script then waits for.
bool IsWaitLine(std::string_view script_line);

// The #WAIT test on the line as expanded: the text after "#WAIT" and its separator has arrived
// when it equals the end of recent (the last received bytes), letter case aside. A wait with no
// text is over at once; one longer than recent never ends.
bool WaitIsOver(std::string_view script_line, std::string_view recent);

// The file of a script stem: the stem as typed followed by ".scr" (file names are matched
// without regard to letter case when the file is opened).
std::string ScriptFileName(std::string_view stem);

}  // namespace harbelin
