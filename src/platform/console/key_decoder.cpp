#include "platform/console/key_decoder.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/cp437.h"

namespace harbelin {
namespace {

// Longest parameter string kept; a longer sequence is no key and is skipped to its end.
constexpr size_t kMaxSequence = 12;

constexpr uint8_t kShiftTab = 15;
// Ctrl-@ (and Ctrl-Space) give 0 and this scan code on the PC, never a bare 0.
constexpr uint8_t kCtrlAt = 3;

struct SequenceKey {
  std::string_view sequence;  // introducer, parameters and final byte
  uint8_t code;
  bool extended;  // 0 and a scan code; otherwise a character
};

// Sequences that terminals send for the keys of the PC keyboard. Where a terminal description
// names the same sequence the terminal library recognises it first; this table covers what the
// description lacks (tmux's Home and End under TERM=xterm, xterm's keys under TERM=linux).
constexpr SequenceKey kSequences[] = {
    {"[A", scan::kUp, true},
    {"[B", scan::kDown, true},
    {"[C", scan::kRight, true},
    {"[D", scan::kLeft, true},
    {"[H", scan::kHome, true},
    {"[F", scan::kEnd, true},
    {"[1~", scan::kHome, true},
    {"[7~", scan::kHome, true},
    {"[4~", scan::kEnd, true},
    {"[8~", scan::kEnd, true},
    {"[2~", scan::kIns, true},
    {"[3~", scan::kDel, true},
    {"[5~", scan::kPgUp, true},
    {"[6~", scan::kPgDn, true},
    {"[Z", kShiftTab, true},
    {"[11~", scan::kF1, true},
    {"[12~", scan::kF1 + 1, true},
    {"[13~", scan::kF1 + 2, true},
    {"[14~", scan::kF1 + 3, true},
    {"[15~", scan::kF1 + 4, true},
    {"[17~", scan::kF1 + 5, true},
    {"[18~", scan::kF1 + 6, true},
    {"[19~", scan::kF1 + 7, true},
    {"[20~", scan::kF1 + 8, true},
    {"[21~", scan::kF1 + 9, true},
    // The Linux console's F1 to F5.
    {"[[A", scan::kF1, true},
    {"[[B", scan::kF1 + 1, true},
    {"[[C", scan::kF1 + 2, true},
    {"[[D", scan::kF1 + 3, true},
    {"[[E", scan::kF1 + 4, true},
    // Shift-F1 to F10: xterm's modifier form, then the F11 to F20 that the Linux console and
    // rxvt send for them.
    {"[1;2P", scan::kShiftF1, true},
    {"[1;2Q", scan::kShiftF1 + 1, true},
    {"[1;2R", scan::kShiftF1 + 2, true},
    {"[1;2S", scan::kShiftF1 + 3, true},
    {"[15;2~", scan::kShiftF1 + 4, true},
    {"[17;2~", scan::kShiftF1 + 5, true},
    {"[18;2~", scan::kShiftF1 + 6, true},
    {"[19;2~", scan::kShiftF1 + 7, true},
    {"[20;2~", scan::kShiftF1 + 8, true},
    {"[21;2~", scan::kShiftF1 + 9, true},
    {"[23~", scan::kShiftF1, true},
    {"[24~", scan::kShiftF1 + 1, true},
    {"[25~", scan::kShiftF1 + 2, true},
    {"[26~", scan::kShiftF1 + 3, true},
    {"[28~", scan::kShiftF1 + 4, true},
    {"[29~", scan::kShiftF1 + 5, true},
    {"[31~", scan::kShiftF1 + 6, true},
    {"[32~", scan::kShiftF1 + 7, true},
    {"[33~", scan::kShiftF1 + 8, true},
    {"[34~", scan::kShiftF1 + 9, true},
    // Ctrl-Home and Ctrl-End: xterm's modifier forms and rxvt's.
    {"[1;5H", scan::kCtrlHome, true},
    {"[1;5F", scan::kCtrlEnd, true},
    {"[1;5~", scan::kCtrlHome, true},
    {"[4;5~", scan::kCtrlEnd, true},
    {"[7^", scan::kCtrlHome, true},
    {"[8^", scan::kCtrlEnd, true},
    // Application-mode cursor and keypad keys, and F1 to F4.
    {"OA", scan::kUp, true},
    {"OB", scan::kDown, true},
    {"OC", scan::kRight, true},
    {"OD", scan::kLeft, true},
    {"OH", scan::kHome, true},
    {"OF", scan::kEnd, true},
    {"OP", scan::kF1, true},
    {"OQ", scan::kF1 + 1, true},
    {"OR", scan::kF1 + 2, true},
    {"OS", scan::kF1 + 3, true},
    {"O2P", scan::kShiftF1, true},
    {"O2Q", scan::kShiftF1 + 1, true},
    {"O2R", scan::kShiftF1 + 2, true},
    {"O2S", scan::kShiftF1 + 3, true},
    {"OM", 13, false},
};

}  // namespace

void KeyDecoder::Feed(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      Ground(byte);
      break;
    case State::kEscape:
      Escape(byte);
      break;
    case State::kCsi:
    case State::kCsiLinux:
    case State::kSs3:
    case State::kSkip:
      Sequence(byte);
      break;
    case State::kUtf8:
      Utf8(byte);
      break;
  }
}

void KeyDecoder::FeedExtended(uint8_t scan_code) {
  Idle();
  Extended(scan_code);
}

void KeyDecoder::FeedCharacter(uint8_t character) {
  Idle();
  Character(character);
}

void KeyDecoder::Idle() {
  switch (state_) {
    case State::kGround:
    case State::kSkip:
      break;
    case State::kEscape:
      Character(27);
      break;
    case State::kCsi:
      // ESC [ with nothing after it was typed as Esc and a bracket.
      if (sequence_.size() == 1) {
        Character(27);
        Character('[');
      }
      break;
    case State::kSs3:
      // ESC O alone is Alt-O (Alt with a capital letter).
      if (sequence_.size() == 1) Extended(scan::AltLetter('O'));
      break;
    case State::kCsiLinux:
      break;
    case State::kUtf8:
      Meta(lead_);
      break;
  }
  state_ = State::kGround;
  sequence_.clear();
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  sequence_.clear();
}

void KeyDecoder::Ground(uint8_t byte) {
  if (byte == 27) {
    state_ = State::kEscape;
  } else if (byte == 0) {
    Extended(kCtrlAt);
  } else if (byte == 127) {
    Character(8);  // the Backspace key of most terminals
  } else if (byte < 0x80) {
    Character(byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    lead_ = byte;
    needed_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    code_point_ = byte & (byte >= 0xF0 ? 0x07 : byte >= 0xE0 ? 0x0F : 0x1F);
    state_ = State::kUtf8;
  } else {
    Meta(byte);
  }
}

void KeyDecoder::Escape(uint8_t byte) {
  state_ = State::kGround;
  if (byte == '[' || byte == 'O') {
    sequence_.assign(1, static_cast<char>(byte));
    state_ = byte == '[' ? State::kCsi : State::kSs3;
  } else if (IsAsciiLetter(byte)) {
    Extended(scan::AltLetter(static_cast<char>(byte)));
  } else if (byte == 27) {
    Character(27);
    state_ = State::kEscape;
  } else {
    // Esc followed at once by another key, as a paste or a fast typist gives it.
    Character(27);
    Ground(byte);
  }
}

void KeyDecoder::Sequence(uint8_t byte) {
  if (state_ == State::kCsiLinux) {
    sequence_.push_back(static_cast<char>(byte));
    FinishSequence(0);
    return;
  }
  if (state_ == State::kCsi && sequence_.size() == 1 && byte == '[') {
    sequence_.push_back('[');
    state_ = State::kCsiLinux;
    return;
  }
  // Parameters and intermediates are 0x20-0x3F; anything from 0x40 ends the sequence, and so
  // does '$', which rxvt uses as the final byte of shifted keys.
  bool final_byte = byte >= 0x40 || byte == '$' || byte < 0x20;
  if (!final_byte) {
    if (state_ != State::kSkip && sequence_.size() < kMaxSequence) {
      sequence_.push_back(static_cast<char>(byte));
    } else {
      state_ = State::kSkip;
    }
    return;
  }
  if (state_ == State::kSkip || byte < 0x20) {
    state_ = State::kGround;
    sequence_.clear();
    if (byte < 0x20) Ground(byte);  // a control character cut the sequence short
    return;
  }
  FinishSequence(byte);
}

void KeyDecoder::FinishSequence(uint8_t final_byte) {
  if (final_byte != 0) sequence_.push_back(static_cast<char>(final_byte));
  for (const SequenceKey& key : kSequences) {
    if (key.sequence == sequence_) {
      if (key.extended) {
        Extended(key.code);
      } else {
        Character(key.code);
      }
      break;
    }
  }
  // A sequence that names no PC key (Ctrl-arrows, F11, focus reports) is dropped whole, so
  // that none of its bytes reaches the program as typed text.
  state_ = State::kGround;
  sequence_.clear();
}

void KeyDecoder::Utf8(uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::kGround;
    Meta(lead_);
    Ground(byte);
    return;
  }
  code_point_ = (code_point_ << 6) | (byte & 0x3F);
  if (--needed_ > 0) return;
  state_ = State::kGround;
  int cp437 = Cp437FromUnicode(code_point_);
  // A character that code page 437 lacks cannot be typed on the PC either.
  if (cp437 > 0) Character(static_cast<uint8_t>(cp437));
}

void KeyDecoder::Meta(uint8_t byte) {
  uint8_t letter = byte & 0x7F;
  if (IsAsciiLetter(letter)) Extended(scan::AltLetter(static_cast<char>(letter)));
}

void KeyDecoder::Extended(uint8_t scan_code) {
  keys_.push_back(0);
  keys_.push_back(scan_code);
}

void KeyDecoder::Character(uint8_t character) {
  keys_.push_back(character);
}

StopKey TakeStopKey(std::deque<uint8_t>& keys, std::span<const uint8_t> commands,
                    bool take_commands) {
  for (size_t i = 0; i < keys.size(); i += keys[i] == 0 ? 2 : 1) {
    const auto at = keys.begin() + static_cast<std::ptrdiff_t>(i);
    if (keys[i] == 27) {
      keys.erase(at);
      return StopKey{.escape = true};
    }
    if (keys[i] != 0 || i + 1 == keys.size()) continue;
    const uint8_t scan = keys[i + 1];
    if (std::find(commands.begin(), commands.end(), scan) == commands.end()) continue;
    if (take_commands) keys.erase(at, at + 2);
    return StopKey{.command = scan};
  }
  return {};
}

}  // namespace harbelin
