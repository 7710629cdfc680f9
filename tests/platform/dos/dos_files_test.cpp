#include "platform/dos/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "support/work_dir.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

class DosFilesTest : public ::testing::Test {
 protected:
  static std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedWorkDir work_dir_;
};

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST_F(DosFilesTest, NamesMatchWithoutRegardToCase) {
  WriteWholeFile("harbelin.cnf", "ABCD");
  RecordFile file(4);
  file.Open("HARBELIN.CNF");
  std::array<uint8_t, 4> record{};
  file.Read(record);
  EXPECT_EQ(std::string(record.begin(), record.end()), "ABCD");
  file.Close();

  // Creating under another spelling empties and reuses the existing file.
  file.Create("Harbelin.CNF");
  file.Write(Bytes("WXYZ"));
  file.Close();
  EXPECT_EQ(Listing(), std::vector<std::string>{"harbelin.cnf"});
  EXPECT_EQ(ReadWholeFile("harbelin.cnf"), "WXYZ");

  // A new file keeps the spelling it was created with.
  TextFile text;
  text.Create("NewFile.TXT");
  text.Close();
  EXPECT_TRUE(fs::exists("NewFile.TXT"));

  EXPECT_TRUE(CanOpenForReading("HARBELIN.cnf"));
  DeleteFile("HARBELIN.CNF");
  EXPECT_FALSE(fs::exists("harbelin.cnf"));
}

TEST_F(DosFilesTest, RecordFileSeekReadWriteAndReadPastEnd) {
  RecordFile file(3);
  file.Create("recs.dat");
  for (std::string record : {"aaa", "bbb", "ccc"}) file.Write(Bytes(record));
  EXPECT_EQ(file.FileSize(), 3u);
  file.Seek(1);
  file.Write(Bytes("BBB"));
  file.Seek(2);
  std::array<uint8_t, 3> record{};
  file.Read(record);
  EXPECT_EQ(std::string(record.begin(), record.end()), "ccc");

  try {
    file.Read(record);
    FAIL() << "reading past the end must raise the run-time error";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code, 100);
  }
  EXPECT_EQ(file.TrySeek(4).code, 100);  // beyond the end: no hole can be written
  file.Seek(3);                          // the end itself: writing there appends
  file.Write(Bytes("ddd"));
  file.Close();
  EXPECT_EQ(ReadWholeFile("recs.dat"), "aaaBBBcccddd");

  // A partial record at the end is no record.
  WriteWholeFile("short.dat", "xxxxy");
  file.Open("short.dat", Access::kRead);
  EXPECT_EQ(file.FileSize(), 1u);
  file.Read(record);
  EXPECT_EQ(file.TryRead(record).code, 100);
  EXPECT_EQ(file.TryWrite(Bytes("zzz")).code, 105);  // opened for reading only
  // The run-time error names the file and says why, as a user can read it.
  try {
    file.Read(record);
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.words, "short.dat: shorter than 6 bytes");
  }
}

// A whole file is written beside its place and renamed there: a failure leaves nothing behind
// and an existing file as it was; a replaced file keeps its spelling and its permissions.
TEST_F(DosFilesTest, AWholeFileIsWrittenWholeOrNotAtAll) {
  WriteWholeFile("Keep.DAT", "old");
  chmod("Keep.DAT", 0640);
  ASSERT_TRUE(TryWriteWholeFile("keep.dat", Bytes("new contents")).ok());
  EXPECT_EQ(Listing(), std::vector<std::string>{"Keep.DAT"});
  EXPECT_EQ(ReadWholeFile("Keep.DAT"), "new contents");
  struct stat st;
  ASSERT_EQ(stat("Keep.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_TRUE(TryWriteWholeFile("private.dir", Bytes("x"), Privacy::kOwnerOnly).ok());
  ASSERT_EQ(stat("private.dir", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  fs::create_directory("taken");
  DosStatus in_the_way = TryWriteWholeFile("taken", Bytes("x"));
  EXPECT_EQ(in_the_way.code, 5);
  EXPECT_EQ(in_the_way.reason(), "Is a directory");
  EXPECT_EQ(TryWriteWholeFile("nodir/new.dat", Bytes("x")).code, 3);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Keep.DAT", "private.dir", "taken"}));
}

// Writing records replaces the file whole: a program that holds the old file open reads it whole
// and unchanged, while the name gives the new records with every other byte kept and the
// file's spelling and mode. A link stays a link; a read-only file is refused.
TEST_F(DosFilesTest, WrittenRecordsReplaceTheFileWhole) {
  WriteWholeFile("Phone.DIR", "aaabbbccc+");  // three records and a partial one
  chmod("Phone.DIR", 0600);
  HeldOpen old("Phone.DIR");
  ASSERT_TRUE(WriteRecords("phone.dir", 3, 1, Bytes("BBB")).ok());
  EXPECT_EQ(old.Bytes(), "aaabbbccc+");
  EXPECT_EQ(ReadWholeFile("Phone.DIR"), "aaaBBBccc+");
  EXPECT_EQ(Listing(), std::vector<std::string>{"Phone.DIR"});
  struct stat st;
  ASSERT_EQ(stat("Phone.DIR", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // At the end of the whole records the file grows over its partial one; beyond, nothing.
  ASSERT_TRUE(WriteRecords("phone.dir", 3, 3, Bytes("dddeee")).ok());
  EXPECT_EQ(ReadWholeFile("Phone.DIR"), "aaaBBBcccdddeee");
  EXPECT_EQ(WriteRecords("phone.dir", 3, 6, Bytes("fff")).code, dos_error::kDiskReadError);
  EXPECT_EQ(WriteRecords("none.dir", 3, 0, Bytes("fff")).code, dos_error::kFileNotFound);

  fs::create_symlink("Phone.DIR", "link.dir");
  ASSERT_TRUE(WriteRecords("link.dir", 3, 0, Bytes("AAA")).ok());
  EXPECT_TRUE(fs::is_symlink("link.dir"));
  EXPECT_EQ(ReadWholeFile("Phone.DIR"), "AAABBBcccdddeee");

  if (geteuid() != 0) {  // root writes whatever the mode says
    chmod("Phone.DIR", 0400);
    EXPECT_EQ(WriteRecords("phone.dir", 3, 0, Bytes("xxx")).code, dos_error::kAccessDenied);
    EXPECT_EQ(ReadWholeFile("Phone.DIR"), "AAABBBcccdddeee");
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Phone.DIR", "link.dir"}));
}

TEST_F(DosFilesTest, FailuresCarryTheirDosNumbersAndTexts) {
  RecordFile file(1);
  DosStatus missing = file.TryOpen("nothere.dat");
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.message(), "File not found");
  EXPECT_EQ(file.TryOpen("nodir/nothere.dat").code, 3);
  EXPECT_EQ(file.TryCreate("nodir/new.dat").code, 3);
  fs::create_directory("adir");
  DosStatus directory = file.TryOpen("adir");
  EXPECT_EQ(directory.code, 5);
  EXPECT_EQ(directory.message(), "Access denied");
  EXPECT_FALSE(CanOpenForReading("adir"));
  EXPECT_FALSE(CanOpenForReading("nothere.dat"));
  EXPECT_FALSE(file.IsOpen());

  std::array<uint8_t, 1> record{};
  EXPECT_EQ(file.TryRead(record).code, 103);
  EXPECT_EQ(file.TryClose().code, 103);
  EXPECT_EQ(TryDeleteFile("nothere.dat").code, 2);

  try {
    file.Open("nothere.dat");
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code, 2);
  }
}

TEST_F(DosFilesTest, TheSameFailingCallReportsTheSameAddress) {
  std::vector<std::pair<uint16_t, uint16_t>> places;
  for (int i = 0; i < 2; ++i) {
    try {
      DeleteFile("nothere.dat");
    } catch (const RunTimeError& e) {
      places.emplace_back(e.segment, e.offset);
    }
  }
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], places[1]);
  EXPECT_NE(places[0], (std::pair<uint16_t, uint16_t>{0, 0}));
}

TEST_F(DosFilesTest, OwnerOnlyFilesCannotBeReadByOthers) {
  auto mode = [](const char* name) {
    struct stat st;
    stat(name, &st);
    return st.st_mode & 0777;
  };
  RecordFile file(2);
  file.Create("secret.dir", Privacy::kOwnerOnly);
  file.Close();
  EXPECT_EQ(mode("secret.dir"), 0600u);

  WriteWholeFile("old.dir", "xx");
  chmod("old.dir", 0644);
  file.Create("OLD.DIR", Privacy::kOwnerOnly);  // emptied and no longer readable by others
  file.Close();
  EXPECT_EQ(mode("old.dir"), 0600u);
  EXPECT_EQ(ReadWholeFile("old.dir"), "");
}

struct LineCase {
  std::string content;
  size_t max;
  std::vector<std::string> lines;
};

TEST_F(DosFilesTest, TextLinesEndWithCrLfOrLfAndAreCutAtTheMaximum) {
  std::string long_line(300, 'x');
  std::string over_chunk(4095, 'y');  // its CR is the last byte of the first read, LF the next
  const LineCase cases[] = {
      {"one\r\ntwo\nthree", 255, {"one", "two", "three"}},
      {"abcdefgh\r\nxy\r\n", 3, {"abc", "xy"}},
      {"a\rb\n\n", 255, {"a\rb", ""}},
      {"last\r\n\x1A", 255, {"last"}},  // a DOS end-of-file mark is no line
      {"mid\x1Aline\n", 255, {"mid\x1Aline"}},
      {"", 255, {}},
      {long_line + "\r\nnext\r\n", 255, {std::string(255, 'x'), "next"}},
      {over_chunk + "\r\nafter\n", 255, {std::string(255, 'y'), "after"}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 20));
    WriteWholeFile("lines.txt", c.content);
    TextFile file;
    file.OpenRead("LINES.TXT");
    std::vector<std::string> lines;
    while (!file.Eof()) lines.push_back(file.ReadLine(c.max));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(file.ReadLine(), "");  // reading at the end is no error
    file.Close();
    std::vector<std::string> whole;  // the same lines read in one call
    EXPECT_TRUE(ReadTextLines("Lines.txt", whole, c.max).ok());
    EXPECT_EQ(whole, c.lines);
  }
  std::vector<std::string> none;
  EXPECT_EQ(ReadTextLines("missing.txt", none).code, dos_error::kFileNotFound);
}

TEST_F(DosFilesTest, AReadErrorInATextFileIsNoEndOfIt) {
  TextFile file;
  ASSERT_TRUE(file.TryOpenRead("/proc/self/mem").ok());  // reading it from 0 fails with EIO
  EXPECT_FALSE(file.Eof());
  std::string line;
  EXPECT_EQ(file.TryReadLine(line).code, 100);
}

TEST_F(DosFilesTest, TextIsWrittenWithCrLfAndAppended) {
  TextFile file;
  file.Append("log.txt");  // a missing file is created
  file.WriteLine("first");
  file.Close();
  file.Append("LOG.TXT");
  file.Write("sec");
  file.WriteLine("ond");
  file.Close();
  EXPECT_EQ(ReadWholeFile("log.txt"), "first\r\nsecond\r\n");

  file.Create("log.txt");
  file.WriteLine();
  file.Close();
  EXPECT_EQ(ReadWholeFile("log.txt"), "\r\n");
  EXPECT_EQ(file.TryWriteLine("x").code, 103);
}

TEST_F(DosFilesTest, ByteFileGathersSmallWritesAndReadsBack) {
  ByteFile file;
  ASSERT_TRUE(file.TryCreate("capture.txt").ok());
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    uint8_t byte = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(file.TryWrite(std::span(&byte, 1)).ok());
    expected.push_back(static_cast<char>(byte));
  }
  uint64_t size = 0;
  ASSERT_TRUE(file.TryFileSize(size).ok());
  EXPECT_EQ(size, 10000u);  // the size counts what is still buffered
  // Closing writes out what is still buffered.
  ASSERT_TRUE(file.TryWrite("tail").ok());
  file.Close();
  EXPECT_EQ(ReadWholeFile("capture.txt"), expected + "tail");

  ASSERT_TRUE(file.TryAppend("Capture.txt").ok());
  ASSERT_TRUE(file.TryWrite(Bytes("END")).ok());
  ASSERT_TRUE(file.TrySeek(9998).ok());
  std::array<uint8_t, 12> buffer{};
  size_t count = 0;
  ASSERT_TRUE(file.TryRead(buffer, count).ok());
  EXPECT_EQ(count, 9u);  // reading sees the bytes just written
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 9), expected.substr(9998) + "tailEND");
  ASSERT_TRUE(file.TryRead(buffer, count).ok());
  EXPECT_EQ(count, 0u);
  file.Close();
}

}  // namespace
}  // namespace harbelin
