/*
 * Keeps window opens and closes paired for the setup sub-screens: each pass of the menu loop opens
 * the menu afresh, and a prompt window over it is closed first.
 */
#include "setup/setup_screen.h"

#include "config/config_record.h"
#include "ui/failure_box.h"
#include "ui/windows.h"

namespace harbelin {

void OpenPromptWindow() {
  OpenWindow(3, 21, 75, 23, 0x1F, 6);
}

void RunSubScreen(const MenuRecord& menu, bool with_prompt, void (*ask)(int choice)) {
  for (;;) {
    int choice = 0;
    PullDownMenu(10, 6, Config().MenuColor, Config().MenuBarColor, menu, choice, false);
    if (choice != 0) {
      if (with_prompt) OpenPromptWindow();
      ask(choice);
      if (with_prompt) CloseWindow();
    }
    // The menu's window is still open here, after Esc too, so it is closed before choice is
    // tested.
    CloseWindow();
    if (choice == 0) return;
  }
}

void ShowSetupFailure(std::string_view what, std::string_view why) {
  ShowFailure(Config().DialogColor, what, why);
}

}  // namespace harbelin
