#include "core/terminal.h"

#include <climits>
#include <cstring>

#include "ansi/ansi.h"
#include "config/config_record.h"
#include "config/dial_entry.h"
#include "core/main_menu.h"
#include "core/startup.h"
#include "core/status_line.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/printer.h"
#include "serial/com.h"
#include "serial/line_wait.h"
#include "session/hang_up.h"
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

// The capture file, open while CaptureOn. Buffered, and flushed whenever the loop goes idle, so
// that what was received is on disk as soon as the line pauses.
ByteFile capture;

// When the status line was last redrawn; kStatusDue makes the next refresh happen at once.
constexpr int64_t kStatusDue = INT64_MIN;
constexpr int64_t kStatusMinMs = 50;
// A pass takes up to this many received bytes: while a board floods the line, the look at the
// keyboard costs as much as showing a byte, and a key still waits behind only a few bytes. A
// running script gets one byte per pass, so that its step sees every byte arrive at the end of
// RecentText.
constexpr int kBytesPerPass = 16;
int64_t last_status_ms = kStatusDue;

uint8_t Dialog() {
  return Config().DialogColor;
}

// A printer or capture file that fails while the line is up ends the echo with a box saying
// why; the call goes on.
void PrintReceived(uint8_t b) {
  DosStatus status = PrinterWrite(b);
  if (status.ok()) return;
  Terminal.PrinterOn = false;
  ShowFailure(Dialog(), "The printer failed and is now off.", status.message());
}

void CaptureChecked(DosStatus status) {
  if (status.ok()) return;
  Terminal.CaptureOn = false;
  (void)capture.TryClose();
  ShowFailure(Dialog(), "Capture failed and is now off.", status.message());
}

void Capture(std::string_view bytes) {
  CaptureChecked(capture.TryWrite(bytes));
}

// The escape path: ESC has been received; what follows decides.
void EscapePath() {
  const uint8_t next = WaitLineByte();
  const char other = static_cast<char>(next);
  std::string_view text(&other, 1);
  if (next == '[') {
    text = InterpretAnsi();
  } else {
    Scr().Put(27);
    Scr().Put(next);
  }
  if (Terminal.CaptureOn && Config().CaptureAnsi) Capture(text);
}

// Takes and shows one received byte; false when none waits.
bool ReceiveStep() {
  if (com_rx_empty()) return false;
  uint8_t b = com_rx();
  if (Terminal.PrinterOn) PrintReceived(b);
  if (Terminal.CaptureOn) Capture(std::string_view(reinterpret_cast<char*>(&b), 1));
  if (b == 13 && Config().AddLineFeeds) Scr().WriteLine();
  RememberReceived(b);
  switch (b) {
    case 0:
      Scr().Put(' ');
      break;
    case 27:
      EscapePath();
      break;
    case 7:
      if (Config().SoundOn) {
        TheConsole().Sound(3000);
        Delay(100);
        TheConsole().NoSound();
      }
      break;
    case 12:
      SetTextAttr(0x0F);
      ClrScr();
      break;
    default:
      Scr().Put(b);
  }
  return true;
}

void ToggleCapture() {
  if (Terminal.CaptureOn) {
    Terminal.CaptureOn = false;
    DosStatus closed = capture.TryClose();
    if (!closed.ok())
      ShowFailure(Dialog(), "Capture file could not be completed.", closed.message());
    return;
  }
  std::string name = AskInBox(20, 70, Dialog(), "Write to what filename? ", "capture.txt", 12, -1);
  DosStatus opened = capture.TryCreate(name);
  if (!opened.ok()) {
    ShowFailure(Dialog(), "Cannot create capture file " + name, opened.message());
    return;
  }
  Terminal.CaptureOn = true;
}

void ShowToggleMessage(std::string_view text) {
  OpenWindow(20, 12, 60, 14, Dialog(), 5);
  WriteCentered(20, 60, 13, Dialog(), text);
  Delay(500);
  CloseWindow();
}

void DosShell() {
  SaveAndClearScreen();
  WriteLine("Harbelin Drop to Dos - Type EXIT to return. . . ");
  WriteLine();
  RunCommandInterpreter("");
  ChangeDirectory(Terminal.StartDirectory);
  CloseWindow();
}

// The configured editor; while setup still holds its placeholder "\" (or nothing), the user's
// own editor, as every Linux program that opens one does.
std::string EditorProgram() {
  const std::string configured = Config().EditorPath.str();
  if (!configured.empty() && configured != "\\") return configured;
  for (const char* variable : {"VISUAL", "EDITOR"}) {
    std::string editor = GetEnv(variable);
    if (!editor.empty()) return editor;
  }
  return "vi";
}

void ExternalEditor() {
  OpenWindow(10, 12, 70, 14, Dialog(), 5);
  Write("  Edit what file: ");
  std::string name = InputLineHelp("", 30, 0);
  CloseWindow();
  SaveAndClearScreen();
  RunProgram(EditorProgram(), name);
  CloseWindow();
}

void ScreenDump() {
  std::string name = AskInBox(20, 70, Dialog(), "Write to what filename? ", "screen.dmp", 20, 0);
  DosStatus written = TryDumpScreenFile(name);
  if (!written.ok()) ShowFailure(Dialog(), "Cannot write screen dump " + name, written.message());
}

void Alarm() {
  if (Terminal.AlarmSet) {
    Terminal.AlarmSet = false;
    return;
  }
  OpenWindow(20, 12, 60, 15, Dialog(), 6);
  WriteLine("  Current time: " + TimeString());
  Write("  Set alarm to: ");
  Terminal.AlarmTime = InputLineHelp("", 8, 201).substr(0, 8);
  Terminal.AlarmSet = true;
  CloseWindow();
}

void HangUpCommand() {
  OpenWindow(20, 12, 60, 14, Dialog(), 5);
  WriteCentered(20, 60, 13, Dialog(), "Hanging up...");
  HangUp();
  CloseWindow();
}

void SpeedMenu() {
  static constexpr uint16_t kSpeeds[] = {300, 1200, 2400, 9600, 14400, 19200, 38400};
  MenuRecord menu = MakeMenu(
      "Baud", {"  [3]00", " [1]200", " [2]400", " 9[6]00", "1[4]400", "1[9]200", "3[8]400"},
      "3126498");
  int choice = 0;
  PullDownMenu(20, 7, Config().MenuColor, Config().MenuBarColor, menu, choice, true);
  if (choice >= 1 && choice <= 7) Config().Baud = kSpeeds[choice - 1];
  com_set_speed(Config().Baud);
}

void TagLine() {
  com_tx_string("--> via Harbelin on " + DateString() + " at " + TimeString() + ".\r");
}

void SendTwo(uint8_t scan_code) {
  com_tx(0);
  com_tx(scan_code);
}

void KeyStep() {
  ExtKey key{0, 0};
  if (Terminal.MenuRequest) {
    key.scan = RunMainMenu();
  } else {
    key = ReadExtKey();
  }
  if (key.character != 0) {
    com_tx(key.character);
    if (Config().LocalEcho) Scr().Put(key.character);
    return;
  }
  KeyCommand(key.scan);
}

// Nothing to do: wait for a key, a byte or the next second of the status-line clock, and flush
// what the capture file holds meanwhile.
void Idle() {
  if (Terminal.CaptureOn) CaptureChecked(capture.TryFlush());
  if (Terminal.PrinterOn) (void)PrinterFlush();
  if (WaitForLine(TheConsole().MsToNextSecond()) == WaitResult::kTimeout) {
    // The clock moved: refresh the status line now rather than 40 passes later.
    Terminal.PassCount = 40;
    last_status_ms = kStatusDue;
  }
}

// While a board floods the line, forty passes take some microseconds: the status line is then
// redrawn at most every 50 ms, which nobody can tell from every forty bytes.
void StatusStep() {
  const int64_t now = TheConsole().MonotonicMs();
  if (last_status_ms != kStatusDue && now - last_status_ms < kStatusMinMs) {
    Terminal.PassCount = 0;
    return;
  }
  last_status_ms = now;
  UpdateStatusLine();
}

}  // namespace

void KeyCommand(uint8_t scan_code) {
  switch (scan_code) {
    case 18:  // Alt-E
      Config().LocalEcho = !Config().LocalEcho;
      break;
    case 19:  // Alt-R
      DosShell();
      break;
    case 20:  // Alt-T
      Terminal.PrinterOn = !Terminal.PrinterOn;
      ShowToggleMessage(Terminal.PrinterOn ? "Printer is now on." : "Printer is now off.");
      break;
    case 22:  // Alt-U
      ExternalEditor();
      break;
    case 23:  // Alt-I
      com_tx_string(Config().InitString.str() + "\r");
      break;
    case 25:  // Alt-P
      ScreenDump();
      break;
    case 30:  // Alt-A
      Alarm();
      break;
    case 35:  // Alt-H
      HangUpCommand();
      break;
    case 38:  // Alt-L
      Config().AddLineFeeds = !Config().AddLineFeeds;
      break;
    case 45:  // Alt-X
      ConfirmExit();
      break;
    case 46:  // Alt-C
      SetTextAttr(0x0F);
      ClrScr();
      break;
    case 47:  // Alt-V
      ToggleScreenLines();
      break;
    case 48:  // Alt-B
      SpeedMenu();
      break;
    case 59:  // F1
      QuickHelp();
      break;
    case 62:  // F4
      TagLine();
      break;
    case 64:  // F6
      com_tx_string(CurrentEntry.Password.str() + "\r");
      break;
    case 68:  // F10
      Terminal.MenuRequest = true;
      break;
    case 72:
    case 75:
    case 77:
    case 80:
      SendTwo(scan_code);
      break;
    case 117:  // Ctrl-End
      com_tx(3);
      break;
    case 119:  // Ctrl-Home
      ToggleCapture();
      break;
    default:
      break;  // every other extended key does nothing and sends nothing
  }
}

void TerminalPass() {
  if (Terminal.MenuRequest || KeyPressed()) KeyStep();
  if (++Terminal.PassCount >= 40) {
    if (Config().StatusLine) {
      StatusStep();
    } else {
      Terminal.PassCount = 0;  // nothing to refresh; spares the next passes the look at Config
    }
  }
  const int limit = Terminal.ScriptRunning ? 1 : kBytesPerPass;
  for (int taken = 0; taken < limit && !Terminal.ExitRequested && ReceiveStep(); ++taken) {
  }
  if (!Terminal.ExitRequested && !Terminal.MenuRequest && com_rx_empty() && !KeyPressed()) Idle();
}

void RunTerminalLoop() {
  while (!Terminal.ExitRequested) TerminalPass();
}

}  // namespace harbelin
