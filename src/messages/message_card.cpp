#include "messages/message_card.h"

#include <optional>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "messages/borders.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "serial/com.h"
#include "serial/line_send.h"
#include "session/send_text.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/menus.h"
#include "ui/text_box.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kEsc = 27;
constexpr std::string_view kShadow = "\xB1\xB1";  // two shade characters right of the card

struct CardOptions {
  bool shadow = false;
  bool colour = false;
  bool clear_first = false;
};

void Report(std::string_view what, std::string_view why) {
  ShowFailure(Config().DialogColor, what, why);
}

// Reads keys until a letter A to Z, in either case, or Esc; extended keys are passed over, so
// that an arrow's scan code cannot pick a slot. Returns the letter in upper case, 0 for Esc.
char AskSlotLetter() {
  for (;;) {
    const ExtKey key = ReadExtKey();
    if (key.character == kEsc) return 0;
    const char letter = AsciiUpper(key.character);
    if (key.character != 0 && letter >= 'A' && letter <= 'Z') return letter;
  }
}

// A "(y/N)" question: one key, echoed in upper case, then a new line. Empty for Esc; true only
// for Y.
std::optional<bool> AskYesOrNo(std::string_view prompt) {
  Write(prompt);
  const ExtKey key = ReadExtKey();
  if (key.character == kEsc) return std::nullopt;
  const char answer = AsciiUpper(key.character);
  if (answer != 0) Scr().Put(static_cast<uint8_t>(answer));
  WriteLine();
  return answer == 'Y';
}

// The card as it goes to the line, piece by piece. An empty top or bottom piece (the designer
// accepts them, and an unloaded border has them) is taken as a blank, so that the edges can be
// filled to their width.
std::vector<std::string> BuildCard(const std::vector<std::string>& text, const CardOptions& options,
                                   const BorderRecord& b) {
  const std::string top = b.Top.empty() ? " " : b.Top.str();
  const std::string bottom = b.Bottom.empty() ? " " : b.Bottom.str();
  const std::string shadow(options.shadow ? kShadow : "");
  const ConfigRecord& config = Config();
  std::vector<std::string> card;
  if (options.clear_first) card.push_back("\x0C\r");
  const std::string middle =
      config.UseTopString ? PadRight(config.TopString.view(), 15, top) : Replicate(top, 15);
  card.push_back(b.UpperLeft.str() + Replicate(top, 24) + middle + Replicate(top, 25) +
                 b.UpperRight.str() + "\r");
  uint8_t n = 0;  // the line count of the colour cycle, 8 bits as the format has it
  for (const std::string& line : text) {
    ++n;
    if (options.colour) card.push_back("\x1b[" + std::to_string(n % 7 + 31) + "m");
    card.push_back(b.LeftSide.str() + PadRight(line, 64, " ") + b.RightSide.str() + shadow + "\r");
  }
  const std::string dated = b.LowerLeft.str() + Replicate(bottom, 18) + "Sent on " + DateString() +
                            "  at " + TimeString();
  card.push_back(PadRight(dated, 67, bottom) + b.LowerRight.str() + shadow + "\r");
  if (options.shadow) {
    if (options.colour) card.push_back("\x1b[36m");
    card.push_back("  " + Replicate("\xB1", 70) + "\r");
  }
  if (options.colour) card.push_back("\x1b[0m\r");
  return card;
}

}  // namespace

void MessageCardMenu() {
  static const MenuRecord kMenu = MakeMenu(
      "Vosslett", {"Compose a Vosslett", "Send a composed Vosslett", "Design a Border"}, "CSD");
  int choice = 1;
  while (choice > 0 && choice != 2) {
    PullDownMenu(5, 5, Config().MenuColor, Config().MenuBarColor, kMenu, choice, true);
    switch (choice) {
      case 1:
        ComposeCard();
        break;
      case 2:
        SendCard();
        break;
      case 3:
        DesignBorder();
        break;
    }
  }
}

void ComposeCard() {
  OpenWindow(25, 13, 60, 15, 0x1F, 5);
  Write("  Save to which position (A-Z)? ");
  const char letter = AskSlotLetter();
  CloseWindow();
  if (letter == 0) return;
  const std::string name = SlotFileName(letter);
  SaveAndClearScreen();
  WriteAt(10, 2, 0x14, "Enter message, Press F10 when done.");
  const TextBoxResult result = EditTextBox(10, 3, 70, 22, 7, 1, name);
  CloseWindow();
  if (result.saved && !result.status.ok()) {
    Report("Cannot write " + ResolveFileName(name), result.status.message());
  }
}

void SendCard() {
  // Only where no call is known to be up: a serial line may carry a call without carrier.
  if (com_no_call()) {
    Report("No Vosslett is sent while off-line.", "There is no carrier on the line.");
    return;
  }
  SaveAndClearScreen();
  WriteScreenCentered(3, 15, 1, "Vosslett 5.0 Message Sender ");
  GotoXY(1, 5);
  Write("Send which position (A-Z)? ");
  const char letter = AskSlotLetter();
  if (letter == 0) return CloseWindow();
  Scr().Put(static_cast<uint8_t>(letter));
  WriteLine();
  const std::string name = SlotFileName(letter);
  if (!FileExists(name)) return CloseWindow();

  const std::optional<bool> shadow = AskYesOrNo("Shadow (y/N): ");
  if (!shadow) return CloseWindow();
  const std::optional<bool> colour = AskYesOrNo("Color (y/N): ");
  if (!colour) return CloseWindow();
  std::optional<bool> clear_first = false;
  if (*colour) clear_first = AskYesOrNo("Clear screen first? (y/N): ");
  if (!clear_first) return CloseWindow();
  const CardOptions options{*shadow, *colour, *clear_first};
  uint8_t number = 0;
  SelectBorder(number, CurrentBorder);

  std::vector<std::string> text;
  if (DosStatus read = ReadTextLines(name, text); !read.ok()) {
    CloseWindow();
    Report("Cannot read " + ResolveFileName(name), read.message());
    return;
  }
  SendStop stop;
  for (const std::string& piece : BuildCard(text, options, CurrentBorder)) {
    if ((stop = SendBytes(piece)).stopped()) break;
  }
  CloseWindow();
  // After the sender's screen is gone: the command of a key that stopped it acts on the terminal.
  if (stop.stopped()) ReportStoppedSend("the card", stop);
}

}  // namespace harbelin
