#include "core/screen_commands.h"

#include <algorithm>

#include "config/config_record.h"
#include "core/status_line.h"
#include "core/terminal.h"
#include "platform/console/console.h"
#include "session/ansi_mode.h"
#include "session/key_table.h"
#include "session/line_receiver.h"
#include "session/line_speed.h"
#include "session/terminal_state.h"
#include "ui/failure_box.h"
#include "ui/scrollback_view.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

// While a board floods the line, the view is drawn again after this many bytes.
constexpr int kBytesPerDraw = 512;

// The live terminal goes on behind the view: what arrives is shown on a copy of the terminal
// screen, whose rows scroll into the scrollback as usual, and the copy becomes the terminal
// again when the view closes. While a script runs, what arrives waits in the receive ring
// instead, as behind any dialog, so that the script still sees every byte.
void ViewScrollback() {
  Screen live = Scr();
  const ConfigRecord& config = Config();
  ScrollbackView view(TheConsole().scrollback(), live,
                      {config.StatusColor, config.MenuBarColor, config.DialogColor});
  const bool take_received = !TheTerminal.ScriptRunning;
  do {
    view.Draw(Scr());
    while (take_received && !KeyPressed()) {
      int taken = 0;
      while (taken < kBytesPerDraw && !KeyPressed() && ReceiveStep(live)) ++taken;
      if (taken > 0) {
        view.Draw(Scr());
      } else {
        WaitForDueByte(-1);
      }
    }
  } while (view.Key(ReadExtKey()));
  const Rect window = live.Window();
  for (int row = window.y1; row <= window.y2; ++row) {
    std::copy(live.Row(row), live.Row(row) + Screen::kColumns, Scr().MutableRow(row));
  }
  Scr().GotoXY(live.WhereX(), live.WhereY());
  Scr().attr = live.attr;
  Scr().SetBrightBackgrounds(live.BrightBackgrounds());
}

void ToggleLineSpeed() {
  SetLineSpeedOn(!LineSpeedOn());
  const uint8_t dialog = Config().DialogColor;
  const WindowScope box(20, 12, 60, 14, dialog, 5);
  WriteCentered(
      20, 60, 13, dialog,
      LineSpeedOn() ? "Line speed emulation is now on." : "Line speed emulation is now off.");
  Delay(500);
}

void ToggleAnsiMode() {
  Receiver& receiver = TheReceiver();
  const AnsiMode mode = receiver.Mode() == AnsiMode::kBbs ? AnsiMode::kClassic : AnsiMode::kBbs;
  receiver.SetMode(mode, Scr());
  const uint8_t dialog = Config().DialogColor;
  OpenWindow(20, 12, 60, 14, dialog, 5);
  WriteCentered(
      20, 60, 13, dialog,
      mode == AnsiMode::kBbs ? "ANSI-BBS rendering is now on." : "ANSI-BBS rendering is now off.");
  Delay(500);
  CloseWindow();
  if (DosStatus saved = TrySaveAnsiMode(mode); !saved.ok()) {
    ShowFailure(dialog, "Cannot keep the mode in harbelin.ans: it lasts until you leave.",
                saved.message());
  }
  if (Config().StatusLine) UpdateStatusLine();
}

}  // namespace

void RegisterScreenCommands() {
  RegisterKeyCommand(scan::kF7, ViewScrollback, {MenuPane::kScreen, 4, "Scrollback", 'S'});
  RegisterKeyCommand(scan::kF8, ToggleAnsiMode, {MenuPane::kScreen, 5, "ANSI-BBS mode", 'A'});
  RegisterKeyCommand(scan::kF9, ToggleLineSpeed, {MenuPane::kScreen, 6, "Line speed", 'L'});
}

}  // namespace harbelin
