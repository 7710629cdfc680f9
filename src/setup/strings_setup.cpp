/*
 * Edits the modem strings and the top string in place: RunSubScreen opens the prompt window and
 * calls AskString with the chosen item's number, 1 to 3 in menu order.
 */
#include "setup/strings_setup.h"

#include "config/config_record.h"
#include "platform/console/console.h"
#include "setup/setup_screen.h"
#include "ui/line_input.h"

namespace harbelin {
namespace {

void AskString(int choice) {
  ConfigRecord& config = Config();
  switch (choice) {
    case 1:
      Write("Initialization string: ");
      StoreText(config.InitString, InputLineHelp(config.InitString.view(), 39, 0));
      break;
    case 2:
      Write("Dialing string: ");
      StoreText(config.DialString, InputLineHelp(config.DialString.view(), 39, 0));
      break;
    case 3:
      Write("Use a VS top string? ");
      config.UseTopString = AskYesNo() == 'Y';
      // The prompt window shows one line, so this scrolls the yes/no question away before the next
      // one.
      WriteLine();
      // After No only the switch changes; the stored TopString is kept.
      if (config.UseTopString) {
        Write("Vosslett top string? ");
        StoreText(config.TopString, InputLine(config.TopString.view(), 15));
      }
      break;
  }
}

}  // namespace

void StringsSetup() {
  static const MenuRecord kMenu = MakeMenu(
      "Strings", {"[I]nitialization String", "[D]ial String", "Vosslett [T]op String"}, "IDT");
  RunSubScreen(kMenu, true, AskString);
}

}  // namespace harbelin
