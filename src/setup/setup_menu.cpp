/*
 * Runs setup as a loop: clear the screen, draw the summary, take a menu choice, run its
 * sub-screen. The sub-screens change Config() directly, so the next pass shows the edits, and the
 * question at the end decides only whether they reach the disk. Windows are stacked, so the closes
 * must mirror the opens. The status line setting is noted on entry and acted on last, once the
 * terminal window is back.
 */
#include "setup/setup_menu.h"

#include <string>

#include "config/config_record.h"
#include "platform/console/console.h"
#include "platform/line/modem.h"
#include "setup/colors_setup.h"
#include "setup/directories_setup.h"
#include "setup/hardware_setup.h"
#include "setup/misc_setup.h"
#include "setup/protocol_editor.h"
#include "setup/setup_screen.h"
#include "setup/strings_setup.h"
#include "ui/line_input.h"
#include "ui/menus.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kSummaryColor = 0x3F;

void SummaryLine(int x, int y, const std::string& text) {
  GotoXY(x, y);
  Write(text);
}

std::string OnOff(bool on) {
  return on ? "ON" : "OFF";
}

void AskToSave() {
  OpenPromptWindow();
  Write("Save these changes? (Y/n) ");
  const uint8_t key = ReadExtKey().character;
  // Closed before saving, so that a failure box does not open over the prompt window.
  CloseWindow();
  if (key == 'N' || key == 'n') return;
  DosStatus saved = SaveConfiguration();
  if (!saved.ok()) {
    ShowSetupFailure("Cannot save " + std::string(kConfigFileName), saved.message());
  }
}

// Setup changes only the record; the terminal window alone cannot follow by itself, since the
// status line takes the row below it. Switched on, the window gives up its last row (scrolling
// first when the cursor stands there); switched off, the status row is blanked and a 25-line
// screen takes it back. A board on line learns the window's new height.
void FollowStatusLine(bool was_on) {
  const bool on = Config().StatusLine;
  if (on == was_on) return;
  const Rect window = Scr().Window();
  const int rows = Scr().Rows();
  const int x = WhereX();
  int y = WhereY();
  // On 25 rows, a window ending at row 25 shrinks to end at 24; one that already stops short, or
  // has a single row, is left alone.
  if (on && window.y2 == rows && window.y2 > window.y1) {
    // The cursor's row is about to leave the window: the line feed scrolls the text up one row and
    // y follows, so the cursor stays by the same text.
    if (Scr().CursorRow() == window.y2) {
      Scr().Put(10);
      --y;
    }
    Window(window.x1, window.y1, window.x2, window.y2 - 1);
    GotoXY(x, y);
  } else if (!on && window.y2 < rows) {
    WriteAt(1, window.y2 + 1, TextAttr(), std::string(Screen::kColumns, ' '));
    // On a screen of another height the window keeps its size and the blanked row stays outside
    // it.
    if (rows == 25) {
      Window(window.x1, window.y1, window.x2, rows);
      GotoXY(x, y);
    }
  }
  SetCallRows(Scr().Window().y2);
}

}  // namespace

void SettingsSummary() {
  const ConfigRecord& c = Config();
  const uint8_t saved_attr = TextAttr();
  SetTextAttr(kSummaryColor);
  // With 8 data bits, parity N and 1 stop bit the last part reads 8N1.
  SummaryLine(30, 2,
              "Port: " + std::to_string(c.Port) + "  Baud: " + std::to_string(c.Baud) +
                  "  Parity: " + std::to_string(c.DataBits) + c.Parity +
                  std::to_string(c.StopBits));
  SummaryLine(30, 4, "Call waiting: " + std::string(c.CallWaiting ? "ON " : "OFF"));
  SummaryLine(30, 5, "Pause between redials: " + std::to_string(c.RedialPause));
  SummaryLine(30, 6, "Status line: " + OnOff(c.StatusLine));
  SummaryLine(30, 7, "Quote borders: " + OnOff(c.QuoteBorders > 0));
  SummaryLine(5, 10, "Initialization string: " + c.InitString.str());
  SummaryLine(5, 11, "Dialing string: " + c.DialString.str());
  SummaryLine(5, 12, "UL dir: " + c.UploadDir.str());
  SummaryLine(5, 13, "DL dir: " + c.DownloadDir.str());
  SummaryLine(5, 14, "Default Dialing Directory: " + c.DefaultDirectory.str());
  SetTextAttr(saved_attr);
}

void SetupMenu() {
  static const MenuRecord kMenu =
      MakeMenu("Setup",
               {"[H]ardware", "[S]trings", "[E]xternal Protocols", "[M]iscellaneous", "[C]olors",
                "[D]irectories", "e[X]it"},
               "HSEMCDX");
  const bool status_line_was = Config().StatusLine;
  SaveAndClearScreen();
  int choice = 1;
  while (choice >= 1 && choice <= 6) {
    ClrScr();
    DrawBox(4, 1, 70, 19, kSummaryColor, 2);
    SettingsSummary();
    PullDownMenu(5, 2, Config().MenuColor, Config().MenuBarColor, kMenu, choice, false);
    switch (choice) {
      case 1:
        HardwareSetup();
        break;
      case 2:
        StringsSetup();
        break;
      case 3:
        ProtocolEditor();
        break;
      case 4:
        OpenPromptWindow();
        MiscSetup();
        CloseWindow();
        break;
      case 5:
        ColorsSetup();
        break;
      case 6:
        DirectoriesSetup();
        break;
    }
    // The menu's window stays open while a sub-screen runs and is closed before the next pass
    // draws it again; on leaving it stays up until the save question is answered.
    if (choice >= 1 && choice <= 6) CloseWindow();
  }
  AskToSave();
  CloseWindow();  // the setup menu
  CloseWindow();  // the full-screen window
  // Must follow both closes, since it reads and resizes whichever window is current.
  FollowStatusLine(status_line_was);
}

}  // namespace harbelin
