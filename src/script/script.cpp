#include "script/script.h"

#include <string>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_system.h"
#include "script/macros.h"
#include "script/script_reader.h"
#include "script/script_windows.h"
#include "script/substitute.h"
#include "serial/com.h"
#include "serial/line_send.h"
#include "session/capture.h"
#include "session/hang_up.h"
#include "session/hooks.h"
#include "session/key_table.h"
#include "session/send_text.h"
#include "session/terminal_state.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

// The open script, while TheTerminal.ScriptRunning; its name as found and the number of the line
// last read, for messages.
TextFile script_file;
std::string script_name;
int script_line_number = 0;

// A box about the line last read, which it names; the script goes on after it.
void ReportLine(std::string_view why) {
  ShowFailure(Config().DialogColor,
              "Script " + script_name + ", line " + std::to_string(script_line_number) + ": " +
                  TheTerminal.ScriptLine,
              why);
}

// A stop of the script's send that the user made, or that comes from the line the user stopped
// sending to before, stops the script, which says so; the loss of carrier does not (a script
// goes on without carrier), and only the bytes that found no room are lost.
bool StopsTheScript(SendStop stop) {
  return stop.stopped() && stop.why != SendStop::Why::kCarrierLost;
}

// Alt-J, which stops a running script, ends the wait of its send as well.
constexpr uint8_t kScriptSendStops[] = {scan::kAltX, scan::kAltH, scan::kAltJ};

void Send(std::string_view bytes) {
  const SendStop stop = SendBytes(bytes, kScriptSendStops);
  if (!StopsTheScript(stop)) return;
  StopScript();
  ReportStop(
      "Script " + script_name + " stopped at line " + std::to_string(script_line_number) + ".",
      stop, stop.command != scan::kAltJ);
}

// A speed the port cannot run at changes nothing.
void SetSpeed(std::string_view argument) {
  const uint16_t bps = ScriptSpeed(argument);
  if (com_speed_fits(bps)) {
    com_set_speed(bps);
  } else {
    ReportLine("The port cannot run at that speed; it keeps the one it has.");
  }
}

void Beep(std::string_view argument) {
  if (!Config().SoundOn || argument.empty()) return;
  // Only the first character counts: "#BEEP(1)" arrives as "1)", with its closing parenthesis.
  if (argument[0] == '1') {
    AlarmChime();
  } else if (argument[0] == '2') {
    TheConsole().Sound(3000);
    Delay(100);
    TheConsole().NoSound();
  }
}

void RunDosCommand(std::string_view command) {
  SaveAndClearScreen();
  RunCommandInterpreter("/c " + std::string(command));
  CloseWindow();
}

// Writes to the terminal window go under the message boxes, as the board's text does.
template <typename Write>
void UnderMessageBoxes(Write write) {
  HideMessageBoxes();
  write();
  ShowMessageBoxes();
}

// Carries out the line just read into TheTerminal.ScriptLine.
void CarryOut(const ScriptInstruction& line) {
  const std::string& argument = line.argument;
  switch (line.command) {
    case ScriptCommand::kNone:
      break;
    case ScriptCommand::kWait:
      TheTerminal.ScriptLine = Substitute(TheTerminal.ScriptLine);
      break;
    case ScriptCommand::kSend:
      Send(Substitute(argument));
      break;
    case ScriptCommand::kDlay:
      Delay(static_cast<uint16_t>(ScriptNumber(argument) * 100));
      break;
    case ScriptCommand::kBeep:
      Beep(argument);
      break;
    case ScriptCommand::kMess:
    case ScriptCommand::kWriteln:
      ShowScriptMessage(argument);
      break;
    case ScriptCommand::kWrite:
      UnderMessageBoxes([&] { Write(argument); });
      break;
    case ScriptCommand::kGetk:
      ReadExtKey();
      break;
    case ScriptCommand::kCls:
      UnderMessageBoxes([] { ClrScr(); });
      break;
    case ScriptCommand::kRwin:
      CloseScriptWindow();
      break;
    case ScriptCommand::kStop:
      StopScript();
      break;
    case ScriptCommand::kPreserve:
      PreserveScreen();
      break;
    case ScriptCommand::kDos:
      RunDosCommand(argument);
      break;
    case ScriptCommand::kDial:
      if (Hooks.DialDirectoryEntry) Hooks.DialDirectoryEntry(ScriptNumber(argument));
      break;
    case ScriptCommand::kMcro:
      // The macro's own box has said why its send stopped.
      if (StopsTheScript(SendMacro(ScriptNumber(argument)))) StopScript();
      break;
    case ScriptCommand::kAttr:
      SetTextAttr(static_cast<uint8_t>(ScriptNumber(argument)));
      break;
    case ScriptCommand::kBaud:
      SetSpeed(argument);
      break;
    case ScriptCommand::kCapt:
      if (TheTerminal.CaptureOn) {
        StopCapture();
      } else {
        StartCapture(argument);
      }
      break;
    case ScriptCommand::kBreak:
      com_tx(3);
      break;
    case ScriptCommand::kHangup:
      HangUp();
      break;
  }
}

}  // namespace

void StartScript(std::string_view stem) {
  // One script at a time: a start while one runs stops it and starts nothing.
  if (TheTerminal.ScriptRunning) {
    StopScript();
    return;
  }
  const std::string name = ScriptFileName(stem);
  if (!FileExists(name)) return;
  const DosStatus opened = script_file.TryOpenRead(name);
  if (!opened.ok()) {
    ShowFailure(Config().DialogColor, "Cannot open script " + name, opened.message());
    return;
  }
  script_name = name;
  script_line_number = 0;
  TheTerminal.ScriptRunning = true;
  TheTerminal.ScriptLine.clear();
}

void StopScript() {
  if (!TheTerminal.ScriptRunning) return;
  TheTerminal.ScriptRunning = false;
  (void)script_file.TryClose();
}

void ScriptStep() {
  if (!TheTerminal.ScriptRunning) return;
  std::string& line = TheTerminal.ScriptLine;
  if (IsWaitLine(line) && WaitIsOver(line, RecentText())) line.clear();
  while (!script_file.Eof()) {
    if (IsWaitLine(line)) return;
    const DosStatus read = script_file.TryReadLine(line, kMaxString);
    ++script_line_number;
    if (!read.ok()) {
      StopScript();
      ShowFailure(Config().DialogColor,
                  "Script " + script_name + " could not be read; it is stopped.", read.message());
      return;
    }
    CarryOut(ReadScriptLine(line));
    if (!TheTerminal.ScriptRunning) return;  // #STOP
  }
  StopScript();
}

bool ScriptCanGoOn() {
  if (!TheTerminal.ScriptRunning) return false;
  const std::string& line = TheTerminal.ScriptLine;
  return !IsWaitLine(line) || WaitIsOver(line, RecentText());
}

void ScriptKey() {
  if (TheTerminal.ScriptRunning) {
    StopScript();
    return;
  }
  OpenWindow(20, 10, 60, 12, Config().DialogColor, 2);
  Write("Execute what script? ");
  const std::string stem = InputLine("", 8);
  CloseWindow();
  StartScript(stem);
}

void InitScript() {
  (void)script_file.TryClose();
  TheTerminal.ScriptRunning = false;
  TheTerminal.ScriptLine.clear();
  ForgetScriptWindows();
  // A board's script after its call has connected. A script still running is stopped and none
  // starts, but only when the board has one, so that an entry without a script file leaves a
  // waiting script alone.
  Hooks.StartScript = [](const std::string& stem) {
    if (FileExists(ScriptFileName(stem))) StartScript(stem);
  };
  RegisterKeyCommand(scan::kAltJ, ScriptKey);
  RegisterKeyCommand(scan::kAltM, EditMacros);
  // F5: the board's own macro.
  RegisterKeyCommand(scan::kF5, SendBoardMacro);
  for (int n = 1; n <= 10; ++n) RegisterKeyCommand(scan::ShiftF(n), [n] { SendMacro(n); });
}

}  // namespace harbelin
