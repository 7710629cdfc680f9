#include "core/startup.h"

#include <cstring>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "config/macro_file.h"
#include "core/command_line.h"
#include "core/modules.h"
#include "core/splash.h"
#include "core/status_line.h"
#include "core/terminal.h"
#include "dialing/dial_by_number.h"
#include "platform/console/console.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/printer.h"
#include "platform/exit_hooks.h"
#include "platform/line/call_questions.h"
#include "platform/line/modem.h"
#include "script/script.h"
#include "serial/com.h"
#include "serial/com_ports.h"
#include "session/ansi_mode.h"
#include "session/call_question_box.h"
#include "session/hang_up.h"
#include "session/init_string.h"
#include "session/line_receiver.h"
#include "session/line_speed.h"
#include "session/terminal_state.h"
#include "ui/failure_box.h"
#include "ui/help.h"
#include "ui/line_input.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr std::string_view kFarewell = "Thanks for using Harbelin v1.72!";

ExitHook saved_exit_hook = nullptr;
std::vector<std::string> epilogue;

// Written on the screen and kept for after the end.
void SayForLater(const std::string& line) {
  WriteLine(line);
  epilogue.push_back(line);
}

// A terminating signal ends the program as the user's own exit does: no box.
void ExitHandler() {
  const ExitState& state = TheExitState();
  if (state.code != 0 && state.signal == 0) {
    // What failed, in words, gets a row of its own between the number and the request.
    const int words_rows = state.words.empty() ? 0 : 1;
    Window(1, 1, 80, Scr().Rows());
    SetTextAttr(0x07);
    ClrScr();
    DrawBox(5, 10, 75, 13 + words_rows, 0x1F, 2);
    SetTextAttr(0x1F);
    GotoXY(7, 11);
    Write("Error # " + std::to_string(state.code) + " has occurred at address " +
          std::to_string(state.segment) + ":" + std::to_string(state.offset) + ".");
    if (words_rows != 0) {
      GotoXY(7, 12);
      Write(std::string_view(state.words).substr(0, 67));
    }
    GotoXY(7, 12 + words_rows);
    WriteLine("Please notify Orlund immediately.");
    TheExitState().report_suppressed = true;
    GotoXY(1, 20);
  }
  WriteLine(kFarewell);
  SetExitHook(saved_exit_hook);
}

// The way out of the terminal: a connected line is hung up, the call that has just ended is
// booked, and the whole screen is cleared for the farewell.
void LeaveTerminal() {
  if (com_carrier()) HangUp();
  UpdateStatusLine();
  Window(1, 1, 80, Scr().Rows());
  SetTextAttr(0x0F);
  ClrScr();
}

void ShowSplash() {
  // Whatever start-up said (files it had to create) reaches the screen before the picture
  // covers it.
  TheConsole().Flush(true);
  Screen& screen = Scr();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      size_t at = ((row - 1) * 80 + (col - 1)) * 2;
      screen.Set(col, row, Cell{SplashImage[at], SplashImage[at + 1]});
    }
  }
  ReadExtKey();
  SetTextAttr(0x07);
  ClrScr();
}

// A configuration whose dialing directory cannot be used starts with the default one, and says
// so before anything else.
void SayUnusableDirectory(const std::string& stem) {
  std::string shown;
  for (const char c : stem) shown.push_back(static_cast<uint8_t>(c) < 0x20 || c == 0x7F ? '?' : c);
  ShowFailure(Config().DialogColor, "The dialing directory \"" + shown + "\" cannot be used.",
              "Harbelin uses harbelin.DIR; setup (Alt-S, Directories) sets it.");
}

void InstallPort() {
  const ConfigRecord& config = Config();
  uint16_t result = 0;
  com_install(config.Port, result);
  if (result == 0) return;
  switch (result) {
    case 1:
      SayForLater("Invalid port number: " + std::to_string(config.Port));
      break;
    case 2: {
      SayForLater("No hardware for port " + std::to_string(config.Port));
      std::string why = com_no_hardware_reason(config.Port);
      if (!why.empty()) SayForLater("  (" + why + ")");
      break;
    }
    case 3:
      SayForLater("Driver already installed");
      break;
    default:
      SayForLater("Unexpected com_install error " + std::to_string(result));
  }
  SayForLater("To change your setup, delete HARBELIN.CNF and run program again.");
  Halt(1);
}

void ProgramLine() {
  const ConfigRecord& config = Config();
  com_raise_dtr();
  com_set_speed(config.Baud);
  switch (config.Parity) {
    case 'N':
      com_set_parity(0, config.StopBits);
      break;
    case 'E':
      com_set_parity(1, config.StopBits);
      break;
    case 'O':
      com_set_parity(2, config.StopBits);
      break;
  }
}

void Banner() {
  const ConfigRecord& config = Config();
  WriteLine("Harbelin v1.72");
  WriteLine("Installed on com " + std::to_string(config.Port) + " at " +
            std::to_string(config.Baud) + " baud.");
  WriteLine(std::string(79, '\xCD'));
  WriteLine();
  WriteLine("Sending initialization string: ");
}

void CommandLineOptions(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    switch (StartOptionOf(arg)) {
      case StartOption::kScreenLines:
        ToggleScreenLines();
        break;
      case StartOption::kDial:
        // Text that is no number reads as 0, which DialEntryNumber reports.
        DirectoryFileName = Config().DefaultDirectory.str() + ".DIR";
        DialEntryNumber(static_cast<int>(DecimalValue(arg.substr(6), 65535).value_or(0)));
        break;
      case StartOption::kScript:
        StartScript(std::string_view(arg).substr(8));  // the stem as typed, not upper-cased
        break;
      case StartOption::kLineSpeed:  // in force from the start (StartUp)
      case StartOption::kNone:
        break;
    }
  }
}

void StartUp(const std::vector<std::string>& args) {
  // The help file comes first, so that F1 in the first run's setup finds it.
  std::string why;
  if (!EnsureHelpFile(&why)) WriteLine(why);
  if (const std::optional<std::string> unusable = LoadConfiguration()) {
    SayUnusableDirectory(*unusable);
  }
  // Said once the splash has gone, where it stays readable.
  std::string ansi_why;
  TheReceiver().SetMode(StartAnsiMode(&ansi_why), Scr());
  std::string speed_why;
  bool line_speed = StartLineSpeed(&speed_why);
  for (const std::string& arg : args) {
    line_speed = line_speed || StartOptionOf(arg) == StartOption::kLineSpeed;
  }
  SetLineSpeedOn(line_speed);
  ResetTickCount();
  saved_exit_hook = GetExitHook();
  SetExitHook(ExitHandler);
  TheTerminal.WasOnline = false;
  TheTerminal.MenuRequest = false;
  if (!FileExists("harbelin.mac")) {
    WriteLine("Harbelin.MAC not found --> Creating it.");
    CreateMacroFile();
  }
  ShowSplash();
  TheTerminal.StartDirectory = GetCurrentDirectory();
  Window(1, 1, 80, Config().StatusLine ? 24 : 25);
  SetCallRows(Scr().Window().y2);
  ResetTerminalState();
  // What a call of the built-in modem asks is answered in a box over the terminal.
  SetCallAnswerer(AnswerInBox);
  InstallPort();
  ProgramLine();
  TheTerminal.ExitRequested = false;
  SetTextAttr(0x0F);
  if (!ansi_why.empty()) WriteLine(ansi_why);
  if (!speed_why.empty()) WriteLine(speed_why);
  Banner();
  SendInitString();
  CommandLineOptions(args);
  RunTerminalLoop();
}

}  // namespace

const std::vector<std::string>& Epilogue() {
  return epilogue;
}

int RunHarbelin(const std::vector<std::string>& args) {
  epilogue.clear();
  StartModules();
  ExitState state = RunToEnd([&] { StartUp(args); });
  if (state.signal != 0) {
    // Asked to end by a signal: the line is hung up and the call booked as on the user's own
    // exit. Should that fail, the failure is the end to report.
    ExitState left = RunToEnd(LeaveTerminal);
    if (left.code != 0) state = left;
  }
  RunExitChain(state);
  for (std::string& line : RunTimeReport(TheExitState())) epilogue.push_back(std::move(line));
  // The line devices close here, while everything they rely on still stands.
  com_reset_ports();
  return state.code;
}

void ConfirmExit() {
  const uint8_t dialog = Config().DialogColor;
  OpenWindow(20, 12, 60, 14, dialog, 5);
  WriteCentered(20, 60, 13, dialog, "Exit Harbelin (Y/n)? ");
  uint8_t key = ReadExtKey().character;
  TheTerminal.ExitRequested = key != 'N' && key != 'n';
  CloseWindow();
  if (TheTerminal.ExitRequested) LeaveTerminal();
}

void ToggleScreenLines() {
  const bool font8x8 = Scr().Window().y2 == 24;
  Console& console = TheConsole();
  if (font8x8 && console.TerminalRows() < kFont8x8Rows) {
    ShowFailure(Config().DialogColor, "The screen stays at 25 lines.",
                "50 lines need a terminal of 50 rows; this one has " +
                    std::to_string(console.TerminalRows()) + ".");
    return;
  }
  console.SetVideoMode(font8x8);
  Window(1, 1, 80, Scr().Rows() - 1);
  // The board of a call through the built-in modem learns the window's new height at once.
  SetCallRows(Scr().Window().y2);
}

}  // namespace harbelin
