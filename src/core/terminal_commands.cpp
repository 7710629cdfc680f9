/*
 * Supplies the terminal's key commands and enters them in the key table, some with the menu item
 * that runs the same handler. After RegisterTerminalCommands has run, the terminal loop hands a
 * key whose character is 0 to the table by its scan code. The handlers share state through
 * Config() and TheTerminal: they flip flags that the receive path, the status line and the loop
 * read on later passes. The shell and the editor both save the screen, run the command interpreter
 * and then put the screen back.
 */
#include "core/terminal_commands.h"

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "config/long_passwords.h"
#include "core/startup.h"
#include "platform/console/console.h"
#include "platform/dos/dos_system.h"
#include "serial/com.h"
#include "session/capture.h"
#include "session/hang_up.h"
#include "session/init_string.h"
#include "session/key_table.h"
#include "session/line_speed.h"
#include "session/own_files.h"
#include "session/terminal_state.h"
#include "ui/failure_box.h"
#include "ui/help.h"
#include "ui/line_input.h"
#include "ui/menus.h"
#include "ui/screen_dump.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

uint8_t Dialog() {
  return Config().DialogColor;
}

// One key both starts and stops the capture, so the file name is asked for only when none is
// running.
void ToggleCapture() {
  if (TheTerminal.CaptureOn) {
    StopCapture();
    return;
  }
  StartCapture(AskInBox(20, 70, Dialog(), "Write to what filename? ", "capture.txt", 12, -1));
}

// The flag is flipped before the box opens, so the text states the new setting. TerminalSink reads
// the same flag for each byte and clears it itself when the printer fails. The half-second delay
// keeps the box readable before WindowScope removes it.
void TogglePrinter() {
  TheTerminal.PrinterOn = !TheTerminal.PrinterOn;
  const WindowScope box(20, 12, 60, 14, Dialog(), 5);
  WriteCentered(20, 60, 13, Dialog(),
                TheTerminal.PrinterOn ? "Printer is now on." : "Printer is now off.");
  Delay(500);
}

void DosShell() {
  SaveAndClearScreen();
  WriteLine("Harbelin Drop to Dos - Type EXIT to return. . . ");
  WriteLine();
  RunCommandInterpreter("");
  // Files such as harbelin.mac are opened by bare name, so the program has to be back in its start
  // directory after the shell.
  ChangeDirectory(TheTerminal.StartDirectory);
  CloseWindow();
}

// The configured editor; while setup still holds its placeholder "\" (or nothing), the user's
// own editor, as every Linux program that opens one does.
std::string EditorProgram() {
  const std::string configured = Config().EditorPath.str();
  if (!configured.empty() && configured != "\\") return configured;
  // VISUAL wins over EDITOR, and a variable that is set but empty counts as not set.
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    std::string editor = GetEnv(variable);
    if (!editor.empty()) return editor;
  }
  return "vi";
}

// Run through the command interpreter, as the shell runs it, so that an editor given with its
// options ("vi -R") starts; the file name reaches it as one argument, whatever it holds.
void ExternalEditor() {
  std::string name;
  {
    // The inner scope removes the box before SaveAndClearScreen, so the saved screen does not
    // contain it.
    const WindowScope box(10, 12, 70, 14, Dialog(), 5);
    Write("  Edit what file: ");
    name = InputLineHelp("", 30, 0);
  }
  const std::string editor = EditorProgram();
  SaveAndClearScreen();
  // An empty name starts the editor without a file argument. Only the name is quoted: the editor
  // text must stay open to the interpreter for its options to be split off.
  const int result =
      RunCommandInterpreter("/c " + editor + (name.empty() ? "" : " " + ShellQuote(name)));
  // The terminal's screen comes back first, so that a failure box appears over it and not over the
  // cleared one.
  CloseWindow();
  // What the interpreter reports when it cannot find the program (127) or run it (126).
  if (result == -1) {
    ShowFailure(Dialog(), "Cannot start the editor " + editor,
                "The command interpreter " + CommandInterpreter() + " does not start.");
  } else if (result == 126 || result == 127) {
    ShowFailure(Dialog(), "Cannot start the editor " + editor,
                result == 127 ? "No such program." : "It cannot be run.");
  }
}

void ScreenDump() {
  std::string name = AskInBox(20, 70, Dialog(), "Write to what filename? ", "screen.dmp", 20, 0);
  if (!MayWriteUserFile("Cannot write screen dump ", name)) return;
  DosStatus written = TryDumpScreenFile(name);
  if (!written.ok()) ShowFailure(Dialog(), "Cannot write screen dump " + name, written.message());
}

// With an alarm set, the key only cancels it. Otherwise the typed text becomes AlarmTime, which
// UpdateStatusLine compares with TimeString() for equality, so it must have the same form as the
// current time shown in the box.
void Alarm() {
  if (TheTerminal.AlarmSet) {
    TheTerminal.AlarmSet = false;
    return;
  }
  const WindowScope box(20, 12, 60, 15, Dialog(), 6);
  WriteLine("  Current time: " + TimeString());
  Write("  Set alarm to: ");
  TheTerminal.AlarmTime = InputLineHelp("", 8, 201).substr(0, 8);
  TheTerminal.AlarmSet = true;
}

void SpeedMenu() {
  // Kept in the order of the menu items and of their hot keys below: the fourth item, key 6, is
  // kSpeeds[3], 9600. A speed added here needs its item, its key letter and the upper bound of the
  // choice test changed too.
  static constexpr uint16_t kSpeeds[] = {300, 1200, 2400, 9600, 14400, 19200, 38400};
  MenuRecord menu = MakeMenu(
      "Baud", {"  [3]00", " [1]200", " [2]400", " 9[6]00", "1[4]400", "1[9]200", "3[8]400"},
      "3126498");
  int choice = 0;
  PullDownMenu(20, 7, Config().MenuColor, Config().MenuBarColor, menu, choice, true);
  // Choices count from 1. The 0 set beforehand, if it is still there, leaves Baud alone, and the
  // line is then set to the speed it already had.
  if (choice >= 1 && choice <= 7) Config().Baud = kSpeeds[choice - 1];
  com_set_speed(Config().Baud);
  // The speed chosen paces the screen from now on, whatever the board asked for.
  ForgetBoardSpeed();
}

void ClearTerminal() {
  SetTextAttr(0x0F);
  ClrScr();
}

// The arrow keys go to the board as 0 and their scan code.
void RegisterArrow(uint8_t scan_code) {
  // The code is captured by value because the handler runs long after this call has returned.
  RegisterKeyCommand(scan_code, [scan_code] {
    com_tx(0);
    com_tx(scan_code);
  });
}

}  // namespace

void RegisterTerminalCommands() {
  const auto file = MenuPane::kFile, modem = MenuPane::kModem, screen = MenuPane::kScreen,
             other = MenuPane::kOther;
  // The braces give the menu pane, the position in it, the item's text and its letter. A command
  // registered without them has no menu item of its own here.
  RegisterKeyCommand(scan::kAltR, DosShell, {file, 3, "OS Shell", 'O'});
  RegisterKeyCommand(scan::kAltH, HangUpInBox, {modem, 1, "Hang up", 'H'});
  RegisterKeyCommand(scan::kAltE, [] { Config().LocalEcho = !Config().LocalEcho; },
                     {modem, 2, "Local Echo", 'L'});
  RegisterKeyCommand(scan::kAltL, [] { Config().AddLineFeeds = !Config().AddLineFeeds; },
                     {modem, 3, "Add Linefeeds", 'A'});
  RegisterKeyCommand(scan::kAltI, SendInitString, {modem, 4, "Sent init. string", 'S'});
  RegisterKeyCommand(scan::kAltB, SpeedMenu, {modem, 5, "Baud Rate", 'B'});
  RegisterKeyCommand(scan::kAltC, ClearTerminal, {screen, 1, "Clear", 'C'});
  RegisterKeyCommand(scan::kAltV, ToggleScreenLines, {screen, 2, "Toggle 25/50", 'T'});
  RegisterKeyCommand(
      scan::kF4,
      [] { com_tx_string("--> via Harbelin on " + DateString() + " at " + TimeString() + ".\r"); },
      {other, 1, "Tag line", 'T'});
  RegisterKeyCommand(scan::kAltT, TogglePrinter, {other, 2, "toggle Printer", 'P'});
  RegisterKeyCommand(scan::kAltU, ExternalEditor);
  RegisterKeyCommand(scan::kAltP, ScreenDump);
  RegisterKeyCommand(scan::kAltA, Alarm);
  RegisterKeyCommand(scan::kAltX, ConfirmExit);
  RegisterKeyCommand(scan::kF1, QuickHelp);
  // The entry may hold only a short key to a password too long for its field, so FullPassword
  // turns it into the text to send.
  RegisterKeyCommand(scan::kF6,
                     [] { com_tx_string(FullPassword(CurrentEntry.Password.view()) + "\r"); });
  // Only asks for the menu: the next TerminalPass sees the flag, runs the menu and carries out the
  // scan code it returns as if that key had been pressed.
  RegisterKeyCommand(scan::kF10, [] { TheTerminal.MenuRequest = true; });
  for (uint8_t arrow : {scan::kUp, scan::kLeft, scan::kRight, scan::kDown}) RegisterArrow(arrow);
  // Byte 3 is the ASCII code of Ctrl-C.
  RegisterKeyCommand(scan::kCtrlEnd, [] { com_tx(3); });
  RegisterKeyCommand(scan::kCtrlHome, ToggleCapture);

  // The menu items of commands whose folders are still to come: shown, doing nothing yet.
  RegisterKeyCommand(scan::kPgUp, nullptr, {file, 1, "Upload", 'U'});
  RegisterKeyCommand(scan::kPgDn, nullptr, {file, 2, "Download", 'D'});
}

}  // namespace harbelin
