// The script reader under any file: the input is cut into lines as a script file is (LF or CR
// LF, at most 255 characters each), and every line is read, its argument taken as a number and
// tested as a #WAIT against the input's first 80 bytes as the received text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "script/script_reader.h"

namespace {

using harbelin::ScriptCommand;

bool TakesNoArgument(ScriptCommand command) {
  switch (command) {
    case ScriptCommand::kNone:
    case ScriptCommand::kGetk:
    case ScriptCommand::kCls:
    case ScriptCommand::kRwin:
    case ScriptCommand::kStop:
    case ScriptCommand::kPreserve:
    case ScriptCommand::kBreak:
    case ScriptCommand::kHangup:
      return true;
    default:
      return false;
  }
}

void Check(std::string_view line, const std::string& recent) {
  const harbelin::ScriptInstruction read = harbelin::ReadScriptLine(line);
  if (!line.ends_with(read.argument)) std::abort();
  if (TakesNoArgument(read.command) && !read.argument.empty()) std::abort();
  const int16_t number = harbelin::ScriptNumber(read.argument);
  if (number != 0 && harbelin::ScriptNumber(std::to_string(number)) != number) std::abort();
  harbelin::WaitIsOver(line, recent);
  // A wait text that has just arrived ends the wait.
  if (harbelin::IsWaitLine(line) && line.size() > 6 && line.size() - 6 <= 80) {
    std::string arrived = recent.substr(line.size() - 6) + std::string(line.substr(6));
    if (!harbelin::WaitIsOver(line, arrived)) std::abort();
  }
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  return {"Welcome! Enter your Name?\n#WAIT Name?\r\n#SEND $BOARD~m\n#WAIT Password:\n",
          "\n#DLAY 10\n#DLAY 10 \n#BEEP(1)\n#MESS hi\n#WRITELN x\n#WRITE y\n#GETK\n#CLS\nRWIN\n",
          "\n#RWIN\n#STOP\n#PRESERVE\n#DOS ls\n#DIAL 3\n#MCRO -1\n#ATTR 31\n#BAUD 9600\n",
          "\n#CAPT a.txt\n#BREAK\n#HANGUP\n#send x\n#WRITELNz\n#WAIT\n#WAIT \n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t first_line = std::min<size_t>(input.find('\n'), 80);
  std::string recent(input.substr(0, first_line));
  recent.insert(0, 80 - recent.size(), ' ');
  size_t at = first_line;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    Check(line.substr(0, 255), recent);
    at = end + 1;
  }
  return 0;
}
