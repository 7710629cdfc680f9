// The key commands: what each extended key does in the terminal, and where it stands in the F10
// menu. The terminal loop and the menu bar both read this one table; each folder registers its
// own commands from its module start (core/modules.cpp holds the one list of them):
//
//   RegisterKeyCommand(scan::kPgUp, UploadMenu, {MenuPane::kFile, 1, "Upload", 'U'});
//   RegisterKeyCommand(scan::kAltJ, StartOrStopScript);  // a key with no menu item
//
// A key with no command does nothing and sends nothing. A command registered without a handler
// only holds its menu item for a folder still to come; that folder's registration takes its
// place. Two handlers for one key is a fault of the program and stops it at start.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/console/keys.h"

namespace harbelin {

// The pull-downs of the menu bar (Dial and eXit are commands of the bar itself).
enum class MenuPane : uint8_t { kNone, kFile, kModem, kScreen, kOther };

struct MenuItem {
  MenuPane pane = MenuPane::kNone;
  int place = 0;           // 1 is the top of its pull-down
  std::string_view label;  // as the pull-down shows it (a literal: the table keeps the view)
  char hot = 0;            // the letter that chooses it
};

using KeyHandler = std::function<void()>;

void RegisterKeyCommand(uint8_t scan_code, KeyHandler handler, MenuItem item = {});

// Carries out the command of an extended key's scan code, as the key step does.
void RunKeyCommand(uint8_t scan_code);

// The items of one pull-down, top first, each with the key whose command it carries out.
struct MenuEntry {
  uint8_t scan_code;
  MenuItem item;
};
std::vector<MenuEntry> MenuEntries(MenuPane pane);

// Empties the table (module start, before the registrations).
void ClearKeyCommands();

}  // namespace harbelin
