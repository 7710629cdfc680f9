// The line editors and key helpers. The editors work through the text output at the cursor:
// the caller places the cursor and sets the attribute; the field is drawn from there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace harbelin {

// CP437 shading that marks the free cells of an input field.
inline constexpr uint8_t kFieldShade = 178;

// A key as the keyboard gives it: a character, or character 0 and the scan code of an
// extended key (scan is 0 for an ordinary key).
struct ExtKey {
  uint8_t character;
  uint8_t scan;
};

// Reads one key, and its scan code when it is an extended key.
ExtKey ReadExtKey();

// Edits a line in a field of width cells at the cursor, starting from default_text: typed
// characters are appended while the text is shorter than width, Backspace rubs out the last
// one, Esc brings back default_text, Enter ends. Extended keys do nothing. The cursor ends at
// the start of the next line. Returns the text (at most 255 characters); there is no cancel.
std::string InputLine(std::string_view default_text, int width);
// InputLine in which F1 shows the help section topic; editing then goes on unchanged.
std::string InputLineHelp(std::string_view default_text, int width, uint8_t topic);
// Edits an answer that starts empty as InputLine does, except that Esc cancels (nullopt) and,
// with echo false, nothing typed is shown (a password): the field stays shaded. When moot()
// comes true while it waits for a key (the line woke it), it ends with nullopt too.
std::optional<std::string> InputAnswer(int width, bool echo, const std::function<bool()>& moot);

// Reads keys until Y, N (either case) or Esc; returns 'Y', 'N' or 27. The two codes of an
// extended key are tested like typed characters. With moot given, moot() coming true while it
// waits for a key (the line woke it) ends it too, with 27.
uint8_t AskYesNo(const std::function<bool()>& moot = {});

// A one-line prompt box between columns x1 and x2 (rows 12 to 14) in colour attr: writes the
// prompt, edits the answer with InputLine (topic < 0) or InputLineHelp (topic), closes the box.
std::string AskInBox(int x1, int x2, uint8_t attr, std::string_view prompt,
                     std::string_view default_text, int width, int topic);

}  // namespace harbelin
