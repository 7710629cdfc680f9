/*
 * Translates between short marks such as "*long:12" and whole passwords through a map keyed by the
 * mark's number. Load fills the map from the file and Keep adds to it in memory only, so a kept
 * password reaches the file once Save has run. FullPassword loads the file afresh on each lookup
 * of a mark and falls back to the field itself.
 */
#include "config/long_passwords.h"

#include <charconv>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/text_lines.h"

namespace harbelin {
namespace {

constexpr std::string_view kMark = "*long:";

// The number of a mark ("*long:12" is 12), or -1 when the text is none.
long MarkNumber(std::string_view text) {
  if (!text.starts_with(kMark)) return -1;
  text.remove_prefix(kMark.size());
  long number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Overflow and missing digits report an error, and the end check turns down trailing text, so
  // "*long:12x" and "*long:0" both give -1.
  if (error != std::errc() || end != text.data() + text.size() || number < 1) return -1;
  return number;
}

}  // namespace

DosStatus LongPasswords::Load(LongPasswords& passwords) {
  // Cleared before the read, so a missing or unreadable file leaves no old entries behind.
  passwords.by_number_.clear();
  std::vector<uint8_t> bytes;
  const DosStatus status = TryReadWholeFile(kLongPasswordsFile, bytes);
  if (status.code == dos_error::kFileNotFound) return {};
  if (!status.ok()) return status;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string_view line;
  for (TextLines lines(text); lines.Next(line);) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    // The mark is put in front so that MarkNumber's checks cover the line's number too. When two
    // lines share a number, the later one wins.
    const long number = MarkNumber(std::string(kMark) + std::string(line.substr(0, blank)));
    if (number > 0) passwords.by_number_[number] = line.substr(blank + 1);
  }
  return {};
}

std::string LongPasswords::Keep(std::string_view password) {
  // One above the highest key, so gaps stay unused: with 1 and 4 held, the next is 5.
  const long number = by_number_.empty() ? 1 : by_number_.rbegin()->first + 1;
  by_number_[number] = password;
  return std::string(kMark) + std::to_string(number);
}

const std::string* LongPasswords::Find(std::string_view mark) const {
  // A text that is no mark looks up -1, which is not found because keys start at 1.
  const auto found = by_number_.find(MarkNumber(mark));
  return found == by_number_.end() ? nullptr : &found->second;
}

DosStatus LongPasswords::Save() const {
  std::string text;
  for (const auto& [number, password] : by_number_) {
    text += std::to_string(number) + " " + password + "\n";
  }
  return TryWriteWholeFile(kLongPasswordsFile,
                           std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           Privacy::kOwnerOnly);
}

std::string FullPassword(std::string_view field) {
  if (MarkNumber(field) < 0) return std::string(field);
  LongPasswords passwords;
  if (!LongPasswords::Load(passwords).ok()) return std::string(field);
  const std::string* found = passwords.Find(field);
  return found ? *found : std::string(field);
}

}  // namespace harbelin
