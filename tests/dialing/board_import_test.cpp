/*
 * Checks that importing a board list fills dialing directory files, and that exporting a directory
 * gives a list that imports back to the same entries. A test writes its input into a temporary
 * working directory, runs the command through Capture for its exit code and printed text, then
 * reads the resulting files back and compares them. The directory, hosts and passwords files are
 * linked: an entry may hold a made-up 555 number or a *long: mark whose real address or password
 * stands in one of the other two. The contents of those two files therefore decide which numbers
 * the next import hands out.
 */
#include "dialing/board_import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/dial_entry.h"
#include "config/long_passwords.h"
#include "config/record_table.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

using DirectoryFile =
    RecordTable<DialEntry, kDialEntrySize, kDirectoryEntries, EncodeDialEntry, DecodeDialEntry>;

// A failed read is recorded with EXPECT, since ASSERT needs a function returning void; the entries
// are returned even then.
DirectoryEntries ReadPart(const std::string& file) {
  DirectoryEntries entries;
  EXPECT_TRUE(DirectoryFile::ReadAll(file, entries).ok()) << file;
  return entries;
}

// An entry as the file holds it, so that two compare byte for byte.
std::array<uint8_t, kDialEntrySize> Image(const DialEntry& entry) {
  // Zeroed first, so that a byte the encoder might leave alone cannot make two equal entries
  // differ.
  std::array<uint8_t, kDialEntrySize> image{};
  EncodeDialEntry(entry, image);
  return image;
}

// Splits at line feeds, so "a\nb" and "a\nb\n" both give a and b: a final line feed adds no empty
// line, while a blank line in the middle is kept. With no line feed left, end is npos and substr
// stops at the end of the text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Runs an import or export, with what it printed.
struct Printed {
  int code = 0;
  std::string out, err;
};
// Import and export share this signature, so one helper runs both. Their two streams go to
// temporary files, which are read back into the result and vanish when closed.
Printed Capture(int (*command)(const std::string&, const std::string&, std::FILE*, std::FILE*),
                const std::string& file, const std::string& stem) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Printed run;
  run.code = command(file, stem, out, err);
  for (auto [stream, text] : {std::pair{out, &run.out}, std::pair{err, &run.err}}) {
    // The command left the position after its last write; a stream must also be repositioned
    // between writing and reading.
    std::rewind(stream);
    // An int, so that a byte of 0xFF is not taken for EOF.
    for (int c; (c = std::fgetc(stream)) != EOF;) *text += static_cast<char>(c);
    std::fclose(stream);
  }
  return run;
}

TEST(BoardImportTest, TwoHundredFiftyBoardsFillThreeFilesAndTheHostsFile) {
  ScopedWorkDir dir;
  // The last line has no line feed on purpose: the lines the import adds must still start on a
  // line of their own.
  WriteWholeFile("harbelin.hosts", "# my own\n555-0001 mine.example.org");
  // Board i: the kinds in turn, a long address for every odd one (it needs a hosts line), a
  // long name for every seventh, and a password too long for the record for every tenth.
  const char* const kinds[] = {"Telnet", "SSH", "RLogin", "Raw"};
  std::string list = "[Modem One]\nConnectionType=Modem\nAddress=555-1212\n";
  std::vector<std::string> numbers, names, passwords;
  std::string long_passwords;
  std::vector<std::string> hosts = {"# my own", "555-0001 mine.example.org"};
  // The user's own line already holds 555-0001, so the first made-up number is 555-0002, given to
  // board 1.
  int made_up = 2;
  for (int i = 0; i < 250; ++i) {
    const std::string n = std::to_string(i);
    const std::string host =
        i % 2 ? "a-long-host-name-" + n + ".example.net" : "b" + n + ".example.org";
    std::string name = "Board " + n + (i % 7 ? "" : " with a name far too long for it");
    // For a tenth board this is only the beginning; its number is added in the list and in
    // long_passwords, so board 10 has a-password-of-many-letters-10.
    const std::string password = i % 10 ? "pw" + n : "a-password-of-many-letters-";
    list += "[" + name + "]\nconnectiontype=" + kinds[i % 4] + "\nADDRESS=" + host +
            "\nPort=" + std::to_string(2000 + i) + "\nUsername=u" + n + "\nPassword=" + password +
            (i % 10 ? "" : n) + "\nNote=ignored\n";
    const std::string port = ":" + std::to_string(2000 + i);
    // In the order of kinds, so that i % 4 picks both the type and the way it is dialled.
    const std::string dialed[] = {host + port, "ssh:u" + n + "@" + host + port,
                                  "rlogin:u" + n + "@" + host + port, "raw:" + host + port};
    const std::string& text = dialed[i % 4];
    // Up to 20 characters go into the entry itself. b96.example.org:2096 is exactly 20 and stays,
    // while b100.example.org:2100 is 21 and gets a hosts line, as do all SSH, RLogin and Raw
    // boards here.
    if (text.size() <= 20) {
      numbers.push_back(text);
    } else {
      char number[16];
      std::snprintf(number, sizeof number, "555-%04d", made_up++);
      numbers.push_back(number);
      hosts.push_back(std::string(number) + " " + text);
    }
    // Names are cut at 30 characters: board 0 becomes "Board 0 with a name far too lo".
    names.push_back(name.substr(0, 30));
    if (i % 10) {
      passwords.push_back(password);
    } else {
      // The tenth boards' passwords are kept whole elsewhere, numbered from 1.
      passwords.push_back("*long:" + std::to_string(i / 10 + 1));
      long_passwords += std::to_string(i / 10 + 1) + " " + password + n + "\n";
    }
  }
  list += "[Shell Box]\nConnectionType=Shell\n";
  WriteWholeFile("sync.lst", list);

  const Printed run = Capture(ImportBoards, "sync.lst", "harbelin");
  EXPECT_EQ(run.code, 0) << run.err;
  // Only the end is compared, because a note for each long password is printed before it. The two
  // skipped are Modem One and Shell Box, and skipping them leaves the exit code at 0.
  EXPECT_TRUE(run.out.ends_with(
      "\nAdded 250 boards to harbelin.DIR, harbelin2.DIR, harbelin3.DIR; skipped 2.\n"))
      << run.out;
  EXPECT_NE(run.err.find("sync.lst:1: skipped: Modem One: connection type Modem is not dialled"),
            std::string::npos);
  EXPECT_NE(run.out.find("sync.lst:74: the password of Board 10 is kept whole in "
                         "harbelin.passwords as *long:2\n"),
            std::string::npos);
  for (int part = 0; part < 3; ++part) {
    const std::string file = DirectoryPartFile("harbelin", part + 1);
    const DirectoryEntries entries = ReadPart(file);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The files hold passwords, so only the owner may read or write them.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    for (size_t slot = 0; slot < kDirectoryEntries; ++slot) {
      // Boards keep the list's order across the files: board 149 is slot 49 of harbelin2.DIR. The
      // last 50 slots of the third file must be empty.
      const size_t i = part * 100 + slot;
      SCOPED_TRACE(file + " entry " + std::to_string(slot));
      if (i >= 250) {
        EXPECT_EQ(Image(entries[slot]), Image(EmptyEntry()));
        continue;
      }
      DialEntry expected = EmptyEntry();
      expected.Name = names[i];
      expected.Number = numbers[i];
      expected.Password = passwords[i];
      EXPECT_EQ(Image(entries[slot]), Image(expected));
    }
  }
  EXPECT_EQ(Lines(ReadWholeFile("harbelin.hosts")), hosts);
  EXPECT_EQ(ReadWholeFile("harbelin.passwords"), long_passwords);
}

TEST(BoardImportTest, EntriesInUseStayAndExportThenImportGivesTheSameEntries) {
  ScopedWorkDir dir;
  ASSERT_TRUE(DirectoryFile::Create("club.DIR", EmptyEntry(), Privacy::kOwnerOnly).ok());
  DialEntry kept = EmptyEntry();
  kept.Name = "Kept";
  kept.Number = "555-7777";
  // Slot 1, counted from 0, lies in the way of the import, which must put One before it and Two
  // and Three after it.
  ASSERT_TRUE(DirectoryFile::Write("club.DIR", 1, kept).ok());
  WriteWholeFile("in.csv",
                 "name,host,port,type,user,password\n"
                 "One,one.example.org,,telnet,,\n"
                 "Bad line\n"
                 "Two,a-very-long-host-name.example.org,2222,ssh,sam,s3cret\n"
                 "Three,three.example.org,513,rlogin,ray,a pass phrase of 24 chars\n");
  const Printed imported = Capture(ImportBoards, "in.csv", "club");
  EXPECT_EQ(imported.code, 0);
  EXPECT_EQ(imported.out,
            "in.csv:5: the password of Three is kept whole in harbelin.passwords as *long:1\n"
            "Added 3 boards to club.DIR; skipped 1.\n");
  EXPECT_EQ(imported.err, "in.csv:3: skipped: 1 fields, not 6\n");
  const DirectoryEntries first = ReadPart("club.DIR");
  EXPECT_EQ(first[0].Name, "One");
  EXPECT_EQ(Image(first[1]), Image(kept));
  EXPECT_EQ(first[2].Name, "Two");
  EXPECT_EQ(first[2].Number, "555-0001");
  EXPECT_EQ(first[3].Number, "555-0002");

  const Printed exported = Capture(ExportBoards, "out.csv", "club");
  EXPECT_EQ(exported.code, 0) << exported.err;
  // The made-up numbers are turned back into real addresses and the mark into the full password.
  // Three loses its port because 513 is the standard one for rlogin.
  EXPECT_EQ(ReadWholeFile("out.csv"),
            "name,host,port,type,user,password\n"
            "One,one.example.org,,telnet,,\n"
            "Kept,555-7777,,telnet,,\n"
            "Two,a-very-long-host-name.example.org,2222,ssh,sam,s3cret\n"
            "Three,three.example.org,,rlogin,ray,a pass phrase of 24 chars\n");
  // Done after the export, which needs these lines for the real addresses. Without them the second
  // import numbers from 555-0001 again, so its entries can match the first ones. The passwords
  // file stays, hence *long:2 below.
  std::filesystem::remove("harbelin.hosts");
  const Printed again = Capture(ImportBoards, "out.csv", "fresh");
  EXPECT_EQ(again.code, 0) << again.err;
  // The long password comes back under a mark of its own: the same password, a new number.
  DirectoryEntries second = ReadPart("fresh.DIR");
  EXPECT_EQ(first[3].Password, "*long:1");
  EXPECT_EQ(second[3].Password, "*long:2");
  EXPECT_EQ(FullPassword(second[3].Password.view()), "a pass phrase of 24 chars");
  // The mark is the one expected difference; once it is made equal, whole entries can be compared,
  // the empty ones included.
  second[3].Password = first[3].Password;
  for (size_t i = 0; i < kDirectoryEntries; ++i) {
    EXPECT_EQ(Image(second[i]), Image(first[i])) << "entry " << i;
  }
  EXPECT_EQ(Lines(ReadWholeFile("harbelin.hosts")),
            (std::vector<std::string>{"555-0001 ssh:sam@a-very-long-host-name.example.org:2222",
                                      "555-0002 rlogin:ray@three.example.org"}));
}

// Odd entries get only a name and even ones only a number. If either kind counted as free, the new
// board would land in full.DIR instead of opening full2.DIR.
TEST(BoardImportTest, AnEntryWithANameOrANumberAloneIsInUseToo) {
  ScopedWorkDir dir;
  DirectoryEntries entries;
  entries.fill(EmptyEntry());
  for (size_t i = 0; i < kDirectoryEntries; ++i) {
    const std::string text = "in use " + std::to_string(i);
    if (i % 2) {
      entries[i].Name = text;
    } else {
      entries[i].Number = text;
    }
  }
  ASSERT_TRUE(DirectoryFile::Create("full.DIR", EmptyEntry(), Privacy::kOwnerOnly).ok());
  ASSERT_TRUE(DirectoryFile::WriteAll("full.DIR", entries).ok());
  WriteWholeFile("one.csv", "name,host,port,type,user,password\nOne,one.example.org,,telnet,,\n");
  EXPECT_EQ(Capture(ImportBoards, "one.csv", "full").out,
            "Added 1 boards to full2.DIR; skipped 0.\n");
  const DirectoryEntries after = ReadPart("full.DIR");
  for (size_t i = 0; i < kDirectoryEntries; ++i) {
    EXPECT_EQ(Image(after[i]), Image(entries[i])) << i;
  }
  EXPECT_EQ(ReadPart("full2.DIR")[0].Name, "One");
}

TEST(BoardImportTest, AListThatCannotBeReadChangesNothing) {
  ScopedWorkDir dir;
  WriteWholeFile("no-header.csv", "One,one.example.org,,telnet,,\n");
  EXPECT_EQ(Capture(ImportBoards, "missing.lst", "harbelin").code, 1);
  EXPECT_EQ(Capture(ImportBoards, "no-header.csv", "harbelin").code, 1);
  // The failed imports left no harbelin.DIR, so the export has nothing to read and must not leave
  // an out.csv behind.
  EXPECT_EQ(Capture(ExportBoards, "out.csv", "harbelin").code, 1);
  EXPECT_FALSE(std::filesystem::exists("harbelin.DIR"));
  EXPECT_FALSE(std::filesystem::exists("out.csv"));
}

}  // namespace
}  // namespace harbelin
