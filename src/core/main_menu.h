// The main menu on F10: a bar on the top row with four pull-down menus, every item one of the
// terminal's key commands.
#pragma once

#include <cstdint>

namespace harbelin {

// Shows the bar (and a pull-down under it, its items from the key table) and gives the scan code
// of the command chosen; F10 when a pull-down was left with Esc, so that the bar comes back; 0
// when the bar itself was left with Esc, which also ends MenuRequest.
uint8_t RunMainMenu();

}  // namespace harbelin
