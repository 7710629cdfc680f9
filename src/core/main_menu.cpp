#include "core/main_menu.h"

#include "config/config_record.h"
#include "session/key_table.h"
#include "session/terminal_state.h"
#include "ui/menus.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

// The bar's pull-downs, by bar item 2 to 5: title and column; their items come from the key
// table.
struct PullDown {
  MenuPane pane;
  std::string_view title;
  int column;
};
constexpr PullDown kPullDowns[] = {{MenuPane::kFile, "File", 6},
                                   {MenuPane::kModem, "Modem", 14},
                                   {MenuPane::kScreen, "Screen", 21},
                                   {MenuPane::kOther, "Miscelaneous", 29}};

// Shows the pull-down and gives the scan code of the item chosen, or F10 for Esc.
uint8_t ChooseFrom(const PullDown& pull_down) {
  const std::vector<MenuEntry> entries = MenuEntries(pull_down.pane);
  MenuRecord menu;
  menu.title = pull_down.title;
  for (const MenuEntry& entry : entries) {
    if (menu.count == static_cast<int>(menu.items.size())) break;
    menu.items[menu.count++] = entry.item.label;
    menu.hot_letters.push_back(entry.item.hot);
  }
  int item = 0;
  PullDownMenu(pull_down.column, 2, Config().MenuColor, Config().MenuBarColor, menu, item, true);
  return item > 0 ? entries[item - 1].scan_code : scan::kF10;
}

}  // namespace

uint8_t RunMainMenu() {
  static const MenuRecord kBar =
      MakeMenu("", {"Dial", "File", "Modem", "Screen", "Other", "eXit"}, "DFMSOX");
  int choice = 1;  // the bar's row
  MenuBar(kBar, choice, false);
  uint8_t scan_code = scan::kF10;
  switch (choice) {
    case 0:
      TheTerminal.MenuRequest = false;
      scan_code = 0;
      break;
    case 1:
      scan_code = scan::kAltD;
      break;
    case 6:
      scan_code = scan::kAltX;
      break;
    default:
      scan_code = ChooseFrom(kPullDowns[choice - 2]);
  }
  CloseWindow();
  return scan_code;
}

}  // namespace harbelin
