/*
 * Collects keys into a string while echoing them, keeping text and screen in step: a character is
 * stored only when it is drawn, and RubOut removes both together.
 */
#include "platform/console/echoed_line.h"

#include "platform/console/console.h"

namespace harbelin {
namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;

void RubOut(std::string& text, size_t count) {
  for (; count > 0 && !text.empty(); --count) {
    // Steps back, blanks the cell, and steps back again.
    Write("\b \b");
    text.pop_back();
  }
}

}  // namespace

std::string ReadEchoedLine() {
  std::string text;
  for (;;) {
    const uint8_t key = ReadKey();
    if (key == kEnter) break;
    if (key == 0) {
      ReadKey();  // the scan code of an extended key
    } else if (key == kBackspace) {
      RubOut(text, 1);
    } else if (key == kEsc) {
      // The count is passed by value, so it keeps the full length while text shrinks.
      RubOut(text, text.size());
    } else if (key >= ' ' && text.size() < kEchoedLineMax &&
               Scr().CursorColumn() < Scr().Window().x2) {
      Scr().Put(key);
      text.push_back(static_cast<char>(key));
    }
  }
  WriteLine();
  return text;
}

}  // namespace harbelin
