/*
 * Sends macro texts, expanded, from the macro file or the current dialing entry, and lets the user
 * edit the file's records in a menu. Both senders end in SendExpanded, which puts up the box when
 * a send is stopped. SendMacro reads its record anew for each send, while EditMacros loads all
 * records once and keeps its menu up to date itself.
 */
#include "script/macros.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "config/macro_file.h"
#include "platform/console/console.h"
#include "script/substitute.h"
#include "serial/line_send.h"
#include "session/send_text.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/menus.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

void MacroFileFailed(std::string_view what, DosStatus status) {
  ShowFailure(Config().DialogColor, std::string(what) + " " + std::string(kMacroFileName),
              status.message());
}

// "nn. " with the number right-aligned in two places.
std::string ItemNumber(int number) {
  std::string digits = std::to_string(number);
  // The length is capped at 2 before the subtraction, which is unsigned and would wrap for three
  // digits. 7 gives " 7. " and 10 gives "10. ", four characters each, which EditMacros relies on
  // when it cuts the number off.
  return std::string(2 - std::min<size_t>(digits.size(), 2), ' ') + digits + ". ";
}

// Expanded and sent so that Esc stops it while the line takes nothing; what names it in the box
// that says so.
SendStop SendExpanded(std::string_view text, const std::string& what) {
  const SendStop stop = SendBytes(Substitute(text));
  if (stop.stopped()) ReportStoppedSend(what, stop);
  return stop;
}

}  // namespace

SendStop SendMacro(int number) {
  if (number < 1 || number > kMacroCount) return {};
  MacroText text;
  const DosStatus read = ReadMacro(number, text);
  if (!read.ok()) {
    MacroFileFailed("Cannot read macro " + std::to_string(number) + " from", read);
    // An empty stop counts as not stopped, so a script goes on after this box.
    return {};
  }
  return SendExpanded(text.view(), "macro " + std::to_string(number));
}

void SendBoardMacro() {
  (void)SendExpanded(CurrentEntry.SaveMacro.view(), "the board's macro");
}

void EditMacros() {
  std::array<uint8_t, kMacroRecordSize * kMacroCount> image{};
  const DosStatus read = ReadRecords(kMacroFileName, kMacroRecordSize, 0, image);
  if (!read.ok()) {
    MacroFileFailed("Cannot read the macros of", read);
    return;
  }
  MenuRecord menu;
  menu.title = "Macros";
  menu.hot_letters = std::string(kMacroCount, ' ');  // no letter chooses an item
  menu.count = kMacroCount;
  for (int i = 0; i < kMacroCount; ++i) {
    const auto record = std::span(image).subspan(i * kMacroRecordSize).first<kMacroRecordSize>();
    menu.items[i] = ItemNumber(i + 1) + PadRight(MacroText::DecodeFrom(record).view(), 60, " ");
  }
  for (;;) {
    int choice = 0;
    PullDownMenu(5, 7, Config().MenuColor, Config().MenuBarColor, menu, choice, false);
    if (choice == 0) break;
    std::string& item = menu.items[choice - 1];
    GotoXY(5, choice);  // on the macro's first character, in the menu's window
    const std::string edited =
        InputLineHelp(TrimRight(std::string_view(item).substr(4)), MacroText::kCapacity, 203);
    item = ItemNumber(choice) + edited;
    const DosStatus written = WriteMacro(choice, MacroText(edited));
    // The menu's window is still open after a choice. It goes before any failure box, and the next
    // pass draws the menu again from the changed item.
    CloseWindow();
    if (!written.ok())
      MacroFileFailed("Cannot write macro " + std::to_string(choice) + " to", written);
  }
  CloseWindow();
}

}  // namespace harbelin
