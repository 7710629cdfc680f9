/*
 * Each menu draws itself in a window of its own, then reads keys until the key variable holds
 * Enter or Esc. A hot letter, and Down in the bar, is turned into Enter, so a choice has a single
 * way out of the loop. Both forms work on their own copy of the record and answer through choice,
 * which stays at 1 or more while the loop runs, because it indexes the items, and becomes 0 for
 * Esc afterwards.
 */
#include "ui/menus.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr uint8_t kBarNormal = 0x1F, kBarChosen = 0x0F;
constexpr size_t kTextField = 80, kHotField = 15;

// The item whose hot letter is key (the last one when letters repeat), or 0.
int HotItem(const MenuRecord& menu, uint8_t key) {
  // Just the menu's letter is folded here, so key must come in upper case, as both callers pass
  // it. Letters beyond count are ignored, which keeps the result a usable item number.
  int found = 0;
  const int letters = std::min(menu.count, static_cast<int>(menu.hot_letters.size()));
  for (int i = 1; i <= letters; ++i) {
    if (AsciiUpper(static_cast<uint8_t>(menu.hot_letters[i - 1])) == key) found = i;
  }
  return found;
}

int Wrap(int choice, int count) {
  // With no items the result is 1, so that choice - 1 is still a valid index. With 5 items, 0
  // gives 5 and 6 gives 1.
  if (count < 1) return 1;
  if (choice < 1) return count;
  if (choice > count) return 1;
  return choice;
}

}  // namespace

MenuRecord MakeMenu(std::string_view title, std::initializer_list<std::string_view> items,
                    std::string_view hot_letters) {
  MenuRecord menu;
  menu.title = title.substr(0, kTextField);
  for (std::string_view item : items) {
    // Items beyond the array's end are dropped.
    if (menu.count == static_cast<int>(menu.items.size())) break;
    menu.items[menu.count++] = item.substr(0, kTextField);
  }
  menu.hot_letters = hot_letters.substr(0, kHotField);
  return menu;
}

void MenuBar(MenuRecord menu, int& choice, bool close) {
  // choice brings the row in and takes the item number out, so the row must be read before choice
  // is reset.
  const int row = choice & 0xFF;
  const uint8_t saved_attr = TextAttr();
  menu.count = std::clamp(menu.count, 0, static_cast<int>(menu.items.size()));
  choice = 1;
  OpenWindow(1, row, 80, row, kBarNormal, 0);
  uint8_t key = 0;
  while (key != kEnter && key != kEsc) {
    GotoXY(2, row);
    for (int i = 1; i <= menu.count; ++i) {
      SetTextAttr(i == choice ? kBarChosen : kBarNormal);
      Write(" " + menu.items[i - 1] + " ");
    }
    key = AsciiUpper(ReadKey());
    if (int hot = HotItem(menu, key); hot != 0) {
      choice = hot;
      key = kEnter;
    }
    if (key == 0) {
      // Character 0 announces an extended key, whose scan code is the next read. It is consumed
      // even when no case matches, or it would be taken for a typed key in the next round.
      switch (ReadKey()) {
        case scan::kLeft:
          choice = Wrap(choice - 1, menu.count);
          break;
        case scan::kRight:
          choice = Wrap(choice + 1, menu.count);
          break;
        case scan::kDown:
          key = kEnter;
          break;
      }
    }
  }
  if (key == kEsc) choice = 0;
  if (close) CloseWindow();
  // This matters when close is false: the window that would have restored the attribute is still
  // open.
  SetTextAttr(saved_attr);
}

void PullDownMenu(int col, int row, uint8_t normal, uint8_t highlight, MenuRecord menu, int& choice,
                  bool close) {
  const uint8_t saved_attr = TextAttr();
  menu.count = std::clamp(menu.count, 0, static_cast<int>(menu.items.size()));
  choice = 1;
  int width = 0;
  for (int i = 1; i <= menu.count; ++i) {
    width = std::max(width, static_cast<int>(menu.items[i - 1].size()));
  }
  width = std::max(width, static_cast<int>(menu.title.size()) + 2);
  // The inside is one column wider than the longest text, so a full-width line does not reach the
  // right edge and wrap or scroll. With col 10 and width 8 the frame spans columns 10 to 20 and
  // the inside has 9 columns.
  OpenWindow(col, row, col + width + 2, row + menu.count + 1, normal, 4);
  WriteAt(col + 1, row, normal, "[" + menu.title + "]");
  for (int i = 1; i <= menu.count; ++i) {
    GotoXY(1, i);
    Write(menu.items[i - 1]);
  }
  auto draw_line = [&](uint8_t attr) {
    SetTextAttr(attr);
    GotoXY(1, choice);
    Write(PadRight(menu.items[choice - 1], width, " "));
  };
  uint8_t key = 0;
  while (key != kEnter && key != kEsc) {
    draw_line(highlight);
    key = AsciiUpper(ReadKey());
    if (int hot = HotItem(menu, key); hot != 0) {
      choice = hot;
      key = kEnter;
    }
    if (key == 0) {
      const uint8_t code = ReadKey();
      if (code == scan::kUp || code == scan::kDown) {
        // draw_line works on the current choice, so the old item must lose its highlight before
        // choice changes.
        draw_line(normal);
        choice = Wrap(choice + (code == scan::kUp ? -1 : 1), menu.count);
      }
    }
  }
  if (close) CloseWindow();
  SetTextAttr(saved_attr);
  if (key == kEsc) choice = 0;
}

}  // namespace harbelin
