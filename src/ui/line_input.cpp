#include "ui/line_input.h"

#include <optional>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "ui/help.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;

std::string EditLine(std::string_view default_text, int width, std::optional<uint8_t> topic) {
  const std::string start(default_text.substr(0, kMaxString));
  for (int i = 0; i < width; ++i) Scr().Put(kFieldShade);
  for (int i = 0; i < width; ++i) Scr().Put(kBackspace);
  std::string text = start;
  Write(text);
  for (;;) {
    const ExtKey key = ReadExtKey();
    if (topic && key.character == 0 && key.scan == scan::kF1) HelpViewer(*topic);
    if (key.character == kEnter) break;
    if (static_cast<int>(text.size()) >= width && key.character != kBackspace) continue;
    switch (key.character) {
      case 0:
        break;
      case kBackspace:
        if (!text.empty()) {
          Write("\b\xB2\b");
          text.pop_back();
        }
        break;
      case kEsc:
        for (size_t i = 0; i < text.size(); ++i) Write("\b \b");
        text = start;
        Write(text);
        break;
      default:
        if (text.size() < kMaxString) {
          Scr().Put(key.character);
          text.push_back(static_cast<char>(key.character));
        }
        break;
    }
  }
  WriteLine();
  return text;
}

}  // namespace

ExtKey ReadExtKey() {
  const uint8_t character = ReadKey();
  return ExtKey{character, character == 0 ? ReadKey() : uint8_t{0}};
}

std::string InputLine(std::string_view default_text, int width) {
  return EditLine(default_text, width, std::nullopt);
}

std::string InputLineHelp(std::string_view default_text, int width, uint8_t topic) {
  return EditLine(default_text, width, topic);
}

uint8_t AskYesNo() {
  for (;;) {
    const uint8_t key = AsciiUpper(ReadKey());
    if (key == kEsc || key == 'N' || key == 'Y') return key;
  }
}

std::string AskInBox(int x1, int x2, uint8_t attr, std::string_view prompt,
                     std::string_view default_text, int width, int topic) {
  const WindowScope box(x1, 12, x2, 14, attr, 5);
  Write(prompt);
  return topic < 0 ? InputLine(default_text, width)
                   : InputLineHelp(default_text, width, static_cast<uint8_t>(topic));
}

}  // namespace harbelin
