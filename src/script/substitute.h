// The expansion of macro and script texts: a tilde and a letter for its control character, and
// the variables $PASSWORD, $BOARD, $E, $DATE, $TIME and $BAUD (upper case only).
#pragma once

#include <string>
#include <string_view>

namespace harbelin {

// What the variables stand for.
struct SubstitutionValues {
  std::string password;  // $PASSWORD
  std::string board;     // $BOARD
  std::string date;      // $DATE, mm/dd/yy
  std::string time;      // $TIME, hh:mm:ss
  std::string baud;      // $BAUD, in decimal
};

// Expands text with the values given; reads no state. The replacements are made one after the
// other, each over the whole text (ReplaceAll): the tildes, letter by letter from a to z (lower
// case, then upper), then $PASSWORD, $BOARD, $E, $DATE, $TIME, $BAUD. So a tilde in the password
// or the board name is sent as it stands, while the later variables are replaced inside them.
// The result is at most 255 characters.
std::string Substitute(std::string_view text, const SubstitutionValues& values);

// Substitute with the values of now: CurrentEntry's password and name, the date, the time and
// the configured speed.
std::string Substitute(std::string_view text);

}  // namespace harbelin
