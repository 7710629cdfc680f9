// Turns the bytes that a host terminal sends for keys into the PC's key codes: a character, or
// 0 followed by a scan code. It knows the escape sequences of xterm, tmux, rxvt and the Linux
// console, Alt-letters sent as ESC + letter or with the eighth bit set, and UTF-8 characters
// (mapped to code page 437). It does no I/O: the console feeds it and takes the keys out.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>

namespace harbelin {

class KeyDecoder {
 public:
  // One byte from the keyboard.
  void Feed(uint8_t byte);
  // A key that the terminal library has already recognised: an extended key given by its scan
  // code, or a character. Anything pending is settled first.
  void FeedExtended(uint8_t scan_code);
  void FeedCharacter(uint8_t character);
  // Nothing more arrived within the escape delay: a lone ESC is the Esc key, a lead byte with
  // no continuation is a meta key, a cut-short escape sequence is dropped.
  void Idle();
  // Forgets a partly received key (after another program had the terminal).
  void Reset();
  // Whether a key is partly received (Idle would settle it).
  bool Pending() const { return state_ != State::kGround; }

  // The decoded key bytes, oldest first; the caller pops them.
  std::deque<uint8_t>& keys() { return keys_; }
  const std::deque<uint8_t>& keys() const { return keys_; }

 private:
  enum class State { kGround, kEscape, kCsi, kCsiLinux, kSs3, kUtf8, kSkip };

  void Ground(uint8_t byte);
  void Escape(uint8_t byte);
  void Sequence(uint8_t byte);
  void Utf8(uint8_t byte);
  void Meta(uint8_t byte);
  void FinishSequence(uint8_t final_byte);
  void Extended(uint8_t scan_code);
  void Character(uint8_t character);

  State state_ = State::kGround;
  std::string sequence_;  // the introducer ('[' or 'O') and parameters received so far
  uint8_t lead_ = 0;      // UTF-8 lead byte
  int needed_ = 0;        // UTF-8 continuation bytes still to come
  char32_t code_point_ = 0;
  std::deque<uint8_t> keys_;
};

// A key that stops a send to a line that takes nothing: Esc, or a key command's extended key.
struct StopKey {
  bool escape = false;
  uint8_t command = 0;  // the key command's scan code; 0 for none
  bool found() const { return escape || command != 0; }
};

// Looks through key bytes as the decoder gives them, oldest first, for the first stop key: an
// Esc (a 27 that is not the scan code after a 0), which it takes out, or an extended key whose
// scan code is in commands, which it takes out only when take_commands. The other keys stay in
// their order.
StopKey TakeStopKey(std::deque<uint8_t>& keys, std::span<const uint8_t> commands,
                    bool take_commands);

}  // namespace harbelin
