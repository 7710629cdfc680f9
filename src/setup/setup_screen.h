// What the setup screens share: the one-line prompt window, the loop of a sub-screen's menu,
// storing an answer into a text field of the settings, the failure box, and the border
// selection that start-up plugs in.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pstring.h"
#include "ui/menus.h"

namespace harbelin {

// The prompt window of the sub-screens' questions: columns 3-75, rows 21-23, white on blue,
// one line of output at row 22 from column 4 (each new line scrolls the last one away).
// Closed with CloseWindow.
void OpenPromptWindow();

// A sub-screen: its menu at column 10, row 6, in the menu colours, until Esc. Each choice runs
// ask(choice), inside the prompt window when with_prompt; then the menu's window is closed and
// the menu shown again. At Esc the menu's window is closed too, so that the setup menu is on
// top again when the sub-screen returns.
void RunSubScreen(const MenuRecord& menu, bool with_prompt, void (*ask)(int choice));

// Stores an answer into a text field, cut to the field, unless the field already holds that
// text: an answer left as it was keeps the field's stored bytes as they are.
template <size_t N>
void StoreText(PString<N>& field, std::string_view answer) {
  answer = answer.substr(0, N);
  if (field != answer) field = answer;
}

// The failure box in the dialog colour, until a key.
void ShowSetupFailure(std::string_view what, std::string_view why);

}  // namespace harbelin
