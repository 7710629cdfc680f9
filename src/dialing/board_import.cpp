/*
 * Moves boards between a list file and the dialing directory, which is a run of numbered part
 * files with a fixed number of entries each. Import parses the list, fills free entries in memory
 * and only then writes the hosts text, the long passwords and the changed parts. Export goes the
 * other way: it reads the parts in order, turns numbers back into addresses through the hosts text
 * and writes one CSV file. Both return 0, or 1 after a message on the error stream.
 */
#include "dialing/board_import.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "config/long_passwords.h"
#include "dialing/board_list.h"
#include "platform/dos/dos_files.h"
#include "platform/line/dial_target.h"

namespace harbelin {
namespace {

// Text lines of a number, a space and the dial text it stands for. Import adds lines, and export
// looks numbers up in them.
constexpr std::string_view kHostsFile = "harbelin.hosts";
// The password of an entry that has none, as a new entry holds it.
constexpr std::string_view kNoPassword = "None.";

std::string TextOf(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// An entry is free when it has neither name nor number; its password is not looked at.
// EmptyEntry() must pass this test, or ImportBoards would find no room in a new part and never
// end.
bool IsEmpty(const DialEntry& entry) {
  return entry.Name.empty() && entry.Number.empty();
}

// Reads a part of the directory: *found is false (and every entry empty) when it does not exist.
DosStatus ReadPart(const std::string& file, DirectoryEntries& entries, bool& found) {
  std::vector<uint8_t> bytes;
  const DosStatus status = TryReadWholeFile(file, bytes);
  // A missing part is no error: import takes it as a fresh part, and export as the end of the
  // directory. Other read failures leave found true and come back as the status.
  found = status.code != dos_error::kFileNotFound;
  entries.fill(EmptyEntry());
  if (!found) return {};
  if (!status.ok()) return status;
  // Checked before decoding, because the loop below cuts a full set of entries out of the bytes.
  if (bytes.size() < kDialEntrySize * kDirectoryEntries) {
    return {dos_error::kDiskReadError, "not a dialing directory (too short)"};
  }
  for (size_t i = 0; i < kDirectoryEntries; ++i) {
    entries[i] =
        DecodeDialEntry(std::span(bytes).subspan(i * kDialEntrySize).first<kDialEntrySize>());
  }
  return {};
}

// Writes the full set of entries, free ones included, since ReadPart refuses a shorter file. The
// entries carry passwords, hence the owner-only privacy.
DosStatus WritePart(const std::string& file, const DirectoryEntries& entries) {
  std::vector<uint8_t> bytes(kDialEntrySize * kDirectoryEntries);
  for (size_t i = 0; i < kDirectoryEntries; ++i) {
    EncodeDialEntry(entries[i],
                    std::span(bytes).subspan(i * kDialEntrySize).first<kDialEntrySize>());
  }
  return TryWriteWholeFile(file, bytes, Privacy::kOwnerOnly);
}

std::string ReadHosts() {
  std::vector<uint8_t> bytes;
  (void)TryReadWholeFile(kHostsFile, bytes);
  return TextOf(bytes);
}

// A telephone number no line of the hosts text has yet.
std::string MadeUpNumber(const std::string& hosts) {
  // Counts up from 555-0001 to the first free number: with 555-0001 and 555-0002 taken it returns
  // 555-0003. Past 9999 the number simply grows a digit, which the buffer has room for. The caller
  // must add the number to the text before asking again, or it gets the same one.
  for (int n = 1;; ++n) {
    char number[16];
    std::snprintf(number, sizeof number, "555-%04d", n);
    if (!FindInHosts(number, hosts)) return number;
  }
}

// Returns the exit code 1, so that a caller can report and leave in one statement. The length is
// passed along because a string_view need not end in a null.
int Failed(std::FILE* err, std::string_view file, const DosStatus& status) {
  std::fprintf(err, "harbelin: %.*s: %s\n", static_cast<int>(file.size()), file.data(),
               status.reason().c_str());
  return 1;
}

}  // namespace

// Reads the configuration file directly. If it is missing, too short or names an unusable stem,
// the default configuration's stem is used, without a message.
std::string DirectoryStemInUse() {
  std::vector<uint8_t> bytes;
  if (TryReadWholeFile("harbelin.cnf", bytes).ok() && bytes.size() >= kConfigRecordSize) {
    const ConfigRecord config = DecodeConfig(std::span(bytes).first<kConfigRecordSize>());
    if (!config.DefaultDirectory.empty() && IsDirectoryStem(config.DefaultDirectory.view())) {
      return config.DefaultDirectory.str();
    }
  }
  return DefaultConfig().DefaultDirectory.str();
}

// The first part carries no number: the stem "harbelin" gives harbelin.DIR, then harbelin2.DIR,
// harbelin3.DIR and so on.
std::string DirectoryPartFile(const std::string& stem, int part) {
  return stem + (part == 1 ? "" : std::to_string(part)) + ".DIR";
}

// Boards go into free entries in list order, and entries in use stay as they are. The directory is
// not searched for a board it already has, so importing a list twice adds its boards twice. A
// failure while reading leaves the files untouched; one while writing leaves those already written
// in place.
int ImportBoards(const std::string& list_file, const std::string& stem, std::FILE* out,
                 std::FILE* err) {
  std::vector<uint8_t> bytes;
  if (const DosStatus status = TryReadWholeFile(list_file, bytes); !status.ok()) {
    return Failed(err, list_file, status);
  }
  const BoardList list = ParseBoardList(TextOf(bytes));
  if (!list.error.empty()) {
    std::fprintf(err, "harbelin: %s: %s\n", list_file.c_str(), list.error.c_str());
    return 1;
  }
  // A skipped line is reported and counted but does not stop the import, unlike an error of the
  // whole list.
  for (const SkippedLine& skipped : list.skipped) {
    std::fprintf(err, "%s:%d: skipped: %s\n", list_file.c_str(), skipped.line, skipped.why.c_str());
  }
  std::string hosts = ReadHosts();
  bool hosts_changed = false;
  LongPasswords long_passwords;
  if (const DosStatus status = LongPasswords::Load(long_passwords); !status.ok()) {
    return Failed(err, kLongPasswordsFile, status);
  }
  bool passwords_changed = false;
  // Without this, the first line added would run on from a last line that lacks its line end.
  if (!hosts.empty() && hosts.back() != '\n') hosts += '\n';
  // Every part is filled in memory first, so that the hosts and passwords files are written
  // before the entries that rely on them.
  std::vector<std::pair<std::string, DirectoryEntries>> parts;
  size_t next = 0;
  // Goes on to further parts until each board has a place, and a part that does not exist yet
  // counts as wholly free. With three boards and one free entry in part 1, the first goes there
  // and the other two to the next free entries in later parts. An empty list reads no part.
  for (int part = 1; next < list.boards.size(); ++part) {
    const std::string file = DirectoryPartFile(stem, part);
    DirectoryEntries entries;
    bool found = false;
    if (const DosStatus status = ReadPart(file, entries, found); !status.ok()) {
      return Failed(err, file, status);
    }
    bool changed = false;
    for (DialEntry& entry : entries) {
      if (next == list.boards.size() || !IsEmpty(entry)) continue;
      const ListedBoard& listed = list.boards[next++];
      const std::string dialed = DialTextOf(listed.board);
      // Clears what the free entry may still hold, so that fields not set below have a new entry's
      // values.
      entry = EmptyEntry();
      entry.Name = listed.board.name;
      // Dial text that fits goes straight into the entry. Longer text goes to the hosts text under
      // a made-up number, and the entry holds that number.
      if (dialed.size() <= entry.Number.kCapacity) {
        entry.Number = dialed;
      } else {
        const std::string number = MadeUpNumber(hosts);
        entry.Number = number;
        // Added at once, in memory, so that the next MadeUpNumber call sees this number as taken.
        hosts += number + " " + dialed + "\n";
        hosts_changed = true;
      }
      const std::string& password = listed.board.password;
      if (password.size() > entry.Password.kCapacity) {
        // Keep returns the short text that the entry holds in place of the password; FullPassword
        // turns it back. An empty password leaves the new entry's value.
        entry.Password = long_passwords.Keep(password);
        passwords_changed = true;
        std::fprintf(out, "%s:%d: the password of %s is kept whole in %s as %s\n",
                     list_file.c_str(), listed.line, listed.board.name.c_str(),
                     kLongPasswordsFile.data(), entry.Password.str().c_str());
      } else if (!password.empty()) {
        entry.Password = password;
      }
      changed = true;
    }
    // Parts without a new board are not rewritten.
    if (changed) parts.emplace_back(file, entries);
  }
  if (hosts_changed) {
    const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(hosts.data()),
                                        hosts.size());
    if (const DosStatus status = TryWriteWholeFile(kHostsFile, text); !status.ok()) {
      return Failed(err, kHostsFile, status);
    }
  }
  if (passwords_changed) {
    if (const DosStatus status = long_passwords.Save(); !status.ok()) {
      return Failed(err, kLongPasswordsFile, status);
    }
  }
  std::string files;
  for (const auto& [file, entries] : parts) {
    if (const DosStatus status = WritePart(file, entries); !status.ok())
      return Failed(err, file, status);
    files += (files.empty() ? "" : ", ") + file;
  }
  std::fprintf(out, "Added %zu boards%s%s; skipped %zu.\n", list.boards.size(),
               files.empty() ? "" : " to ", files.c_str(), list.skipped.size());
  return 0;
}

// An entry that yields no address is reported and left out, and the export still returns 0.
int ExportBoards(const std::string& csv_file, const std::string& stem, std::FILE* out,
                 std::FILE* err) {
  const std::string hosts = ReadHosts();
  std::vector<Board> boards;
  int part = 1;
  for (;; ++part) {
    const std::string file = DirectoryPartFile(stem, part);
    DirectoryEntries entries;
    bool found = false;
    if (const DosStatus status = ReadPart(file, entries, found); !status.ok()) {
      return Failed(err, file, status);
    }
    // The first missing part ends the directory, so a part numbered after a gap is not read.
    if (!found) break;
    for (size_t i = 0; i < entries.size(); ++i) {
      const DialEntry& entry = entries[i];
      if (IsEmpty(entry)) continue;
      std::string dialed = entry.Number.str();
      // A number without a line in the hosts text stays as it is, and BoardOfDialText decides
      // whether it can be used.
      if (IsPhoneNumber(dialed)) dialed = FindInHosts(dialed, hosts).value_or(dialed);
      std::optional<Board> board = BoardOfDialText(dialed);
      if (!board) {
        std::fprintf(err, "%s: entry %zu (%s): skipped: no address in %s\n", file.c_str(), i + 1,
                     entry.Name.str().c_str(), dialed.c_str());
        continue;
      }
      board->name = entry.Name.str();
      // The text that marks a missing password must not reach the list as if it were one. A
      // password kept outside the entry is written whole.
      if (entry.Password != kNoPassword) board->password = FullPassword(entry.Password.view());
      boards.push_back(std::move(*board));
    }
  }
  // Still 1 only when the first part does not exist. A directory whose entries are all free gets
  // past this and gives a list without boards.
  if (part == 1) {
    return Failed(err, DirectoryPartFile(stem, 1), {dos_error::kFileNotFound});
  }
  const std::string csv = WriteCsvBoardList(boards);
  const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(csv.data()), csv.size());
  if (const DosStatus status = TryWriteWholeFile(csv_file, text); !status.ok()) {
    return Failed(err, csv_file, status);
  }
  std::fprintf(out, "Wrote %zu boards to %s.\n", boards.size(), csv_file.c_str());
  return 0;
}

}  // namespace harbelin
