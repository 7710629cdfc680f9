/*
 * Runs a loop that redraws the whole table, reads a key and moves a working copy of the attribute.
 * The caller's value is written only when Enter ends the loop, so Esc needs no undo.
 */
#include "setup/color_chooser.h"

#include <string>

#include "platform/console/console.h"
#include "ui/line_input.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kBlink = 0x80;
constexpr std::string_view kWord = "HARBELIN";

void DrawTable(uint8_t working) {
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const auto attr = static_cast<uint8_t>(foreground + 16 * background);
      // Table attributes stay within 0 to 127, which leaves the top bit free to mark the current
      // one.
      SetTextAttr(attr == working ? attr | kBlink : attr);
      GotoXY(3 * background + 2, foreground + 1);
      Write(std::string{' ', kWord[background], ' '});
    }
  }
  SetTextAttr(working);
  GotoXY(7, 18);
  WriteLine(" Current Color ");
}

// The working value after an arrow key, in 8-bit arithmetic taken modulo 128.
uint8_t Moved(uint8_t working, uint8_t scan_code) {
  static constexpr struct {
    uint8_t scan_code;
    int step;
  } kSteps[] = {{scan::kUp, -1}, {scan::kDown, 1}, {scan::kLeft, -16}, {scan::kRight, 16}};
  for (const auto& move : kSteps) {
    if (move.scan_code == scan_code) {
      // The cast wraps a negative result before the modulo: Left from 5 gives -11, then 245, then
      // 117, which is foreground 5 on background 7.
      return static_cast<uint8_t>(static_cast<uint8_t>(working + move.step) % 128);
    }
  }
  return working;
}

}  // namespace

void ColorChooser(uint8_t& attr) {
  OpenWindow(30, 2, 60, 23, 0x0F, 2);
  GotoXY(2, 20);
  Write("Enter accepts, ESC aborts.");
  uint8_t working = attr;
  ExtKey key{0, 0};
  do {
    DrawTable(working);
    key = ReadExtKey();
    // Only a key with character 0 is an extended key whose scan code may move the mark.
    if (key.character == 0) working = Moved(working, key.scan);
  } while (key.character != kEnter && key.character != kEsc);
  if (key.character == kEnter) attr = working;
  CloseWindow();
}

}  // namespace harbelin
