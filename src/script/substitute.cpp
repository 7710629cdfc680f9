/*
 * Expands a text in fixed passes over one string, so that what an earlier pass inserts is open to
 * the later ones; the one-argument form gathers the current values afresh on each call and hands
 * them to the other.
 */
#include "script/substitute.h"

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "config/long_passwords.h"
#include "ui/text_helpers.h"

namespace harbelin {

std::string Substitute(std::string_view text, const SubstitutionValues& values) {
  std::string expanded(text.substr(0, kMaxString));
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    // For 'm' this is 12 + 1 = 13, the carriage return, so ~m and ~M both become it.
    const std::string control(1, static_cast<char>(letter - 'a' + 1));
    ReplaceAll(expanded, std::string{'~', letter}, control);
    ReplaceAll(expanded, std::string{'~', static_cast<char>(letter - 'a' + 'A')}, control);
  }
  ReplaceAll(expanded, "$PASSWORD", values.password);
  ReplaceAll(expanded, "$BOARD", values.board);
  ReplaceAll(expanded, "$E", "\x1b");
  ReplaceAll(expanded, "$DATE", values.date);
  ReplaceAll(expanded, "$TIME", values.time);
  ReplaceAll(expanded, "$BAUD", values.baud);
  return expanded;
}

std::string Substitute(std::string_view text) {
  return Substitute(text, {FullPassword(CurrentEntry.Password.view()), CurrentEntry.Name.str(),
                           DateString(), TimeString(), std::to_string(Config().Baud)});
}

}  // namespace harbelin
