#include "ansi/classic_interpreter.h"

#include "ansi/pc_colours.h"

namespace harbelin {
namespace {

// ANSI colour numbers 0-7 as PC foreground colours: yellow and white are the bright 14 and 15
// even without bold. The background takes the eight dark colours of kPcColour.
constexpr uint8_t kForeground[8] = {0, 4, 2, 14, 1, 5, 3, 15};

constexpr uint8_t kBlink = 0x80, kIntensity = 0x08;

void ApplyColour(uint8_t param, uint8_t& attr, bool& bold_on) {
  if (param == 0) {
    attr = 0x0F;
    bold_on = false;
  } else if (param == 1) {
    bold_on = true;
  } else if (param == 5) {
    attr |= kBlink;
  } else if (param == 8) {
    attr = 0x00;
  } else if (param >= 30 && param <= 37) {
    attr = static_cast<uint8_t>((attr & 0x70) | kForeground[param - 30]);
  } else if (param >= 40 && param <= 47) {
    attr = static_cast<uint8_t>((attr & 0x8F) | (kPcColour[param - 40] << 4));
  }
}

}  // namespace

void ClassicInterpreter::Begin() {
  params_ = {1, 1, 1, 1, 1, 1, 1, 1};
  count_ = 0;
  digits_ = 0;
  value_ = 0;
  ended_ = false;
  text_.Clear();
  text_.Append('[');
}

void ClassicInterpreter::EndParameter() {
  // An empty parameter is not counted, and a ninth one is read and dropped.
  if (digits_ > 0 && count_ < static_cast<int>(params_.size())) params_[count_++] = value_;
  digits_ = 0;
  value_ = 0;
}

void ClassicInterpreter::End(Screen& screen) {
  EndParameter();
  ended_ = true;
  Execute(0, screen);
}

bool ClassicInterpreter::Terminate(uint8_t b, Screen& screen) {
  EndParameter();
  // Every ECMA-48 final byte ends the sequence, also one we do not carry out, so that the text
  // after an unknown sequence is shown; any other byte only ends the parameter.
  if (b < 0x40 || b > 0x7E) {
    text_.Append(b);
    return false;
  }
  text_.AppendFinal(b);
  ended_ = true;
  Execute(b, screen);
  return true;
}

void ClassicInterpreter::Execute(uint8_t letter, Screen& screen) {
  if (count_ == 0) {
    count_ = 1;
    if (letter == 'm' || letter == 'J' || letter == 'K') params_[0] = 0;
  }
  const uint8_t p1 = params_[0], p2 = params_[1];
  // Targets are bytes: a move past column or row 1 wraps far outside the window and, like every
  // target outside it, is dropped by GotoXY.
  const auto x = static_cast<uint8_t>(screen.WhereX());
  const auto y = static_cast<uint8_t>(screen.WhereY());
  switch (letter) {
    case 'H':
    case 'f':
      screen.GotoXY(p2, p1);
      break;
    case 'A':
      screen.GotoXY(x, static_cast<uint8_t>(y - p1));
      break;
    case 'B':
      screen.GotoXY(x, static_cast<uint8_t>(y + p1));
      break;
    case 'C':
      screen.GotoXY(static_cast<uint8_t>(x + p1), y);
      break;
    case 'D':
      screen.GotoXY(static_cast<uint8_t>(x - p1), y);
      break;
    case 's':
      SavedCursor = CursorPosition{x, y};
      break;
    case 'u':
      if (SavedCursor) screen.GotoXY(SavedCursor->column, SavedCursor->row);
      break;
    case 'K':
      if (p1 != 1 && p1 != 2) screen.ClearToEol();
      break;
    case 'J':
      if (p1 == 2) screen.ClearWindow();
      break;
    case 'm':
      for (int i = 0; i < count_; ++i) ApplyColour(params_[i], screen.attr, BoldOn);
      break;
    default:
      break;  // a sequence we do not carry out
  }
  // Bold brightens whatever colour the sequence left, so it outlives later colour changes.
  if (BoldOn) screen.attr |= kIntensity;
}

}  // namespace harbelin
