// Passwords longer than the 15 characters of an entry's Password: kept whole in
// harbelin.passwords (current directory, readable by its owner only), one "N password" line
// each, while the entry holds the mark "*long:N". What sends an entry's password asks
// FullPassword, so F6, $PASSWORD and an SSH log-on send the whole one.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace harbelin {

inline constexpr std::string_view kLongPasswordsFile = "harbelin.passwords";

class LongPasswords {
 public:
  // The file's passwords; a file that does not exist holds none.
  [[nodiscard]] static DosStatus Load(LongPasswords& passwords);

  // Keeps the password under a number no line holds yet and returns the mark for the entry.
  std::string Keep(std::string_view password);

  // The password a mark stands for, or nothing when the text is no mark this file knows.
  const std::string* Find(std::string_view mark) const;

  // Writes the file whole, readable and writable by its owner only.
  [[nodiscard]] DosStatus Save() const;

 private:
  std::map<long, std::string> by_number_;
};

// What an entry's Password field stands for: the whole password when it is a mark found in
// harbelin.passwords, else the field itself.
std::string FullPassword(std::string_view field);

}  // namespace harbelin
