/*
 * Edits one-line answers at the cursor and reads yes/no keys. The line editors share one loop,
 * which takes its differences (help key, hidden typing, cancelling, an outside end condition) from
 * an options struct. Where an end condition is given, the code waits for a key or that condition
 * before it makes the blocking key read.
 */
#include "ui/line_input.h"

#include <optional>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/wake.h"
#include "ui/help.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;

// How a field is edited beyond InputLine's way.
struct EditMode {
  std::optional<uint8_t> topic;  // F1 shows this help section
  bool echo = true;              // false: what is typed is not shown
  bool esc_cancels = false;      // Esc ends the edit with nullopt
  std::function<bool()> moot{};  // ends the edit with nullopt when it comes true
};

// Waits until a key is waiting (true) or moot() holds (false); the line's wake-ups let it look.
bool AwaitKey(const std::function<bool()>& moot) {
  Console& console = TheConsole();
  for (;;) {
    // Consumed before moot() looks, so activity arriving after that look is not discarded before
    // the next one.
    ConsumeLineActivity();
    if (moot()) return false;
    if (console.KeyPressed()) return true;
    console.Wait(-1);
  }
}

std::optional<std::string> EditLine(std::string_view default_text, int width, EditMode mode) {
  const std::string start(default_text.substr(0, kMaxString));
  for (int i = 0; i < width; ++i) Scr().Put(kFieldShade);
  // Steps the cursor back over the shading, so the text is written from the field's first cell.
  for (int i = 0; i < width; ++i) Scr().Put(kBackspace);
  std::string text = start;
  Write(text);
  for (;;) {
    if (mode.moot && !AwaitKey(mode.moot)) {
      WriteLine();
      return std::nullopt;
    }
    const ExtKey key = ReadExtKey();
    // The key's character is 0, so after the help box closes it changes nothing in the text.
    if (mode.topic && key.character == 0 && key.scan == scan::kF1) HelpViewer(*mode.topic);
    if (key.character == kEnter) break;
    if (key.character == kEsc && mode.esc_cancels) {
      WriteLine();
      return std::nullopt;
    }
    // Enter is tested above, so a full field can still be ended; with width 3 and "abc", a typed
    // "d" is dropped.
    if (static_cast<int>(text.size()) >= width && key.character != kBackspace) continue;
    switch (key.character) {
      case 0:
        break;
      case kBackspace:
        if (!text.empty()) {
          // Steps back, puts the shade (0xB2 is kFieldShade) over the character and steps back
          // again.
          if (mode.echo) Write("\b\xB2\b");
          text.pop_back();
        }
        break;
      case kEsc:
        // InputAnswer, which can turn echo off, also sets esc_cancels, so this never erases cells
        // for unshown text.
        for (size_t i = 0; i < text.size(); ++i) Write("\b \b");
        text = start;
        Write(text);
        break;
      default:
        if (text.size() < kMaxString) {
          if (mode.echo) Scr().Put(key.character);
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
  // Dereferencing is sound because the default mode has neither moot nor esc_cancels, the two ways
  // to nullopt.
  return *EditLine(default_text, width, {});
}

std::string InputLineHelp(std::string_view default_text, int width, uint8_t topic) {
  return *EditLine(default_text, width, {.topic = topic});
}

std::optional<std::string> InputAnswer(int width, bool echo, const std::function<bool()>& moot) {
  return EditLine("", width,
                  {.topic = std::nullopt, .echo = echo, .esc_cancels = true, .moot = moot});
}

uint8_t AskYesNo(const std::function<bool()>& moot) {
  for (;;) {
    if (moot && !AwaitKey(moot)) return kEsc;
    const uint8_t key = AsciiUpper(ReadKey());
    if (key == kEsc || key == 'N' || key == 'Y') return key;
  }
}

std::string AskInBox(int x1, int x2, uint8_t attr, std::string_view prompt,
                     std::string_view default_text, int width, int topic) {
  const WindowScope box(x1, 12, x2, 14, attr, 5);
  Write(prompt);
  // The topic must fit a byte: 256 would become section 0.
  return topic < 0 ? InputLine(default_text, width)
                   : InputLineHelp(default_text, width, static_cast<uint8_t>(topic));
}

}  // namespace harbelin
