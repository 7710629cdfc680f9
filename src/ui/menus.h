// The two menu forms: a bar across one screen row and a framed pull-down menu. Both move a
// highlight with the arrow keys, take a hot letter (either case) for a direct choice, and give
// the chosen item's number, or 0 for Esc. Both leave the output attribute as they found it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace harbelin {

struct MenuRecord {
  std::string title;                  // string[80]: "[" title "]" in a pull-down menu's frame
  std::array<std::string, 15> items;  // string[80] each, numbered 1 to count
  std::string hot_letters;            // string[15]: character i is the hot key of item i
  int count = 0;                      // items in use, 1 to 15
};

// A menu record from its title, items (at most 15) and hot letters; count is the number of
// items. Texts longer than their fields are cut to them.
MenuRecord MakeMenu(std::string_view title, std::initializer_list<std::string_view> items,
                    std::string_view hot_letters);

// The bar on screen row `choice` (white on blue, the chosen item white on black), items from
// column 2 each framed by a blank. Left and Right move (wrapping), Enter or Down chooses, a hot
// letter chooses at once. On return choice is the item number or 0. With close false the
// bar's window stays open as the top of the window stack.
void MenuBar(MenuRecord menu, int& choice, bool close);

// A framed menu (style 4) with its top-left corner at (col, row), items in normal and the bar
// in highlight. Up and Down move (wrapping), Enter chooses the highlighted item, a hot letter
// chooses at once. choice: the item number or 0. With close false the menu's window stays
// open as the top of the window stack.
void PullDownMenu(int col, int row, uint8_t normal, uint8_t highlight, MenuRecord menu, int& choice,
                  bool close);

}  // namespace harbelin
