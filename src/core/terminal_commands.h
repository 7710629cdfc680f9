// The terminal's own key commands (toggles, shell, editor, alarm, hang-up, speed, capture ...),
// registered in the key table with their menu items, and the menu items held for the folders
// still to come.
#pragma once

namespace harbelin {

void RegisterTerminalCommands();

}  // namespace harbelin
