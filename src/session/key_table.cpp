/*
 * Holds one slot per scan code, which serves both users of the table: a key runs the handler in
 * its slot, and a pull-down is gathered by walking all the slots.
 */
#include "session/key_table.h"

#include <algorithm>
#include <array>

#include "platform/fatal.h"

namespace harbelin {
namespace {

struct KeyCommand {
  KeyHandler handler;
  MenuItem item;
};

// Indexed by scan code: the key step looks its command up once per key.
std::array<KeyCommand, 256> commands;

}  // namespace

void RegisterKeyCommand(uint8_t scan_code, KeyHandler handler, MenuItem item) {
  KeyCommand& command = commands[scan_code];
  Check(!(command.handler && handler), "two commands registered for one key");
  // A slot with only a menu item is replaced, while one with a handler is kept, so registration
  // order does not matter between the two.
  if (!command.handler) command = KeyCommand{std::move(handler), item};
}

void RunKeyCommand(uint8_t scan_code) {
  // Calling an empty std::function would throw, so a key without a command stops here.
  if (const KeyHandler& handler = commands[scan_code].handler) handler();
}

std::vector<MenuEntry> MenuEntries(MenuPane pane) {
  std::vector<MenuEntry> entries;
  for (size_t code = 0; code < commands.size(); ++code) {
    if (commands[code].item.pane == pane && pane != MenuPane::kNone)
      entries.push_back(MenuEntry{static_cast<uint8_t>(code), commands[code].item});
  }
  std::sort(entries.begin(), entries.end(),
            [](const MenuEntry& a, const MenuEntry& b) { return a.item.place < b.item.place; });
  return entries;
}

void ClearKeyCommands() {
  commands.fill(KeyCommand{});
}

}  // namespace harbelin
