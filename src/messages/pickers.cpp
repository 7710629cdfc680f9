/*
 * Shows a pop-up table, waits for one key and translates it through a constant key table. Both
 * pickers share ReadChoice for the key and LookUp for the translation, and differ in their tables,
 * help sections and what an unlisted key gives. The window is closed before the result is
 * returned, so the caller sends with the former screen back in place.
 */
#include "messages/pickers.h"

#include <string_view>

#include "platform/console/console.h"
#include "ui/help.h"
#include "ui/line_input.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kAttr = 0x1F;

template <typename Result>
struct KeyEntry {
  char key;
  Result result;
};

// Holds only what follows ESC "[", which AnsiCodePicker puts in front.
constexpr KeyEntry<std::string_view> kAnsiCodes[] = {
    {'R', "31m"}, {'G', "32m"}, {'Y', "33m"}, {'B', "34m"}, {'M', "35m"}, {'C', "36m"},
    {'W', "37m"}, {'L', "30m"}, {'r', "41m"}, {'g', "42m"}, {'y', "43m"}, {'b', "44m"},
    {'m', "45m"}, {'c', "46m"}, {'w', "47m"}, {'l', "40m"}, {'1', "5m"},  {'2', "7m"},
    {'3', "0m"},  {'4', "1m"},  {'5', "2J"},
};

constexpr KeyEntry<uint8_t> kForeignLetters[] = {
    {'N', 0xA5}, {'n', 0xA4}, {'E', 0x90}, {'e', 0x82}, {'C', 0x80},
    {'c', 0x87}, {'a', 0xA0}, {'i', 0xA1}, {'?', 0xA8}, {'!', 0xAD},
};

// Waits for an ordinary key; F1 shows the help section meanwhile, other extended keys are
// passed over.
uint8_t ReadChoice(uint8_t help_section) {
  // A character of 0 marks an extended key, so the loop goes on after F1 and the picker's window
  // awaits its choice again.
  for (;;) {
    const ExtKey key = ReadExtKey();
    if (key.character != 0) return key.character;
    if (key.scan == scan::kF1) HelpViewer(help_section);
  }
}

template <typename Result, size_t N>
Result LookUp(const KeyEntry<Result> (&table)[N], uint8_t key, Result otherwise) {
  for (const KeyEntry<Result>& entry : table) {
    // Compared as unsigned bytes, since plain char may be signed and a key above 127 would then
    // never equal its entry.
    if (static_cast<uint8_t>(entry.key) == key) return entry.result;
  }
  return otherwise;
}

}  // namespace

std::string AnsiCodePicker() {
  static constexpr std::string_view kLines[] = {
      "(R)ed         R        r", "(G)reen       G        g", "(Y)ellow      Y        y",
      "(B)lue        B        b", "(M)agenta     M        m", "(C)yan        C        c",
      "(W)hite       W        w", "B(l)ack       L        l",
  };
  OpenWindow(10, 2, 50, 20, kAttr, 4);
  WriteAt(40, 20, kAttr, "F1-Help");
  WriteAt(15, 4, kAttr, "Send ANSI Code:");
  WriteAt(15, 6, kAttr, "        ForeGrnd  BackGrnd");
  for (int i = 0; i < 8; ++i) WriteAt(15, 7 + i, kAttr, kLines[i]);
  WriteAt(15, 16, kAttr, "1.Blink  2.Reverse  3.Normal");
  WriteAt(15, 17, kAttr, "4.Intensity  5.ClearScrn");
  WriteAt(15, 19, kAttr, "Enter Selection: ");
  const uint8_t key = ReadChoice(60);
  CloseWindow();
  // 'r' finds "41m" and gives ESC "[41m". The fallback is wrapped in a string_view so that it
  // deduces the same Result as the table.
  return "\x1b[" + std::string(LookUp(kAnsiCodes, key, std::string_view("m")));
}

uint8_t ForeignLetterPicker() {
  static constexpr std::string_view kLines[] = {
      "Key Pressed - Key Sent",       "N - \xA5     n - \xA4       ",
      "E - \x90     e - \x82       ", "C - \x80     c - \x87       ",
      "a - \xA0     i - \xA1       ", "? - \xA8     ! - \xAD        ",
  };
  OpenWindow(10, 2, 50, 15, kAttr, 4);
  WriteAt(40, 15, kAttr, "F1-Help");
  WriteAt(15, 4, kAttr, "Send Foreign Letter:");
  for (int i = 0; i < 6; ++i) WriteAt(15, 6 + i, kAttr, kLines[i]);
  WriteAt(15, 13, kAttr, "Enter Selection: ");
  const uint8_t key = ReadChoice(61);
  CloseWindow();
  // The key is its own fallback: 'n' gives 0xA4, 'x' stays 'x', and Esc comes back as 27 rather
  // than cancelling.
  return LookUp(kForeignLetters, key, key);
}

}  // namespace harbelin
