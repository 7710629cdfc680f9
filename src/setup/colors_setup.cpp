/*
 * Maps each menu item to a colour in the configuration record and lets the chooser edit it in
 * place. Because a reference is passed all the way, an accepted colour takes effect in Config() at
 * once.
 */
#include "setup/colors_setup.h"

#include "config/config_record.h"
#include "setup/color_chooser.h"
#include "setup/setup_screen.h"

namespace harbelin {
namespace {

// The field of each menu item, in menu order.
uint8_t& ColorField(int choice) {
  ConfigRecord& c = Config();
  // Must stay in the order of the labels in kMenu; choice counts from 1, so 3 gives HiliteColor.
  uint8_t* const fields[] = {&c.StatusColor, &c.DirectoryColor, &c.HiliteColor, &c.MarkedColor,
                             &c.DialogColor, &c.MenuColor,      &c.MenuBarColor};
  return *fields[choice - 1];
}

void ChooseColor(int choice) {
  ColorChooser(ColorField(choice));
}

}  // namespace

void ColorsSetup() {
  static const MenuRecord kMenu =
      MakeMenu("Colors",
               {"(S)tatus Line", "Dialing (D)irectory", "Directory (H)i-Lite", "Directory (M)arked",
                "Dialog (B)oxes", "M(e)nus", "Menu Ba(r)s"},
               "SDHMBER");
  RunSubScreen(kMenu, false, ChooseColor);
}

}  // namespace harbelin
