#include "core/main_menu.h"

#include "config/config_record.h"
#include "core/terminal.h"
#include "session/terminal_state.h"
#include "ui/menus.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

struct PullDown {
  int column;
  MenuRecord menu;
  uint8_t scan_codes[5];
};

const PullDown& PullDownFor(int bar_item) {
  static const PullDown kMenus[] = {
      {6, MakeMenu("File", {"Upload", "Download", "OS Shell"}, "UDO"), {73, 81, 19}},
      {14,
       MakeMenu("Modem",
                {"Hang up", "Local Echo", "Add Linefeeds", "Sent init. string", "Baud Rate"},
                "HLASB"),
       {35, 18, 38, 23, 48}},
      {21, MakeMenu("Screen", {"Clear", "Toggle 25/50", "Quotes"}, "CTQ"), {46, 47, 16}},
      {29,
       MakeMenu("Miscelaneous",
                {"Tag line", "toggle Printer", "Vosslett", "ANSI Codes", "Foreign letters"},
                "TPVAF"),
       {62, 20, 33, 60, 61}},
  };
  return kMenus[bar_item - 2];
}

}  // namespace

uint8_t RunMainMenu() {
  static const MenuRecord kBar =
      MakeMenu("", {"Dial", "File", "Modem", "Screen", "Other", "eXit"}, "DFMSOX");
  int choice = 1;  // the bar's row
  MenuBar(kBar, choice, false);
  uint8_t scan_code = 68;
  switch (choice) {
    case 0:
      Terminal.MenuRequest = false;
      scan_code = 0;
      break;
    case 1:
      scan_code = 32;
      break;
    case 6:
      scan_code = 45;
      break;
    default: {
      const PullDown& pull_down = PullDownFor(choice);
      int item = 0;
      PullDownMenu(pull_down.column, 2, Config().MenuColor, Config().MenuBarColor, pull_down.menu,
                   item, true);
      if (item > 0) scan_code = pull_down.scan_codes[item - 1];
    }
  }
  CloseWindow();
  return scan_code;
}

}  // namespace harbelin
