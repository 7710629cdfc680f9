/*
 * Checks the dialling directory, a file of 100 records of 110 bytes, from single bytes up to
 * whole-file operations. The file tests build boards with the record encoder, then load, write or
 * update them through the name in the shared DirectoryFileName. The table in memory exists only
 * while a DirectoryTableHold lives, so a test takes one before it loads. The total call time is a
 * six-byte floating-point number and has a test of its own.
 */
#include "config/dial_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>

#include "config/config_record.h"
#include "platform/console/memory_console.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

using Record = std::array<uint8_t, 110>;

class DialEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetConsole(&console_);
    // Config() and DirectoryFileName are global, so each test sets them afresh and does not depend
    // on what ran before.
    Config() = DefaultConfig();
    DirectoryFileName = "harbelin.DIR";
  }
  void TearDown() override { SetConsole(nullptr); }
  static std::string Image(const DialEntry& entry) {
    Record record{};
    EncodeDialEntry(entry, record);
    return std::string(record.begin(), record.end());
  }
  // Starts from the empty entry, so two boards built here differ only in name and number.
  static DialEntry Board(const std::string& name, const std::string& number) {
    DialEntry entry = EmptyEntry();
    entry.Name = name;
    entry.Number = number;
    return entry;
  }
  // A directory file of 100 different boards.
  static void PutBoards(const std::string& name) {
    std::string file;
    // Record i starts at byte i * 110 and names its own position, so a misplaced record is
    // noticed: number 3 is "Board 3" with "555-03", at byte 330.
    for (int i = 0; i < 100; ++i)
      file += Image(Board("Board " + std::to_string(i), "555-0" + std::to_string(i)));
    WriteWholeFile(name, file);
  }

  ScopedWorkDir work_dir_;
  MemoryConsole console_;
};

TEST_F(DialEntryTest, EmptyEntryBytes) {
  std::string want(110, '\0');
  // Texts are a length byte and then the characters: 5 at offset 52, "None." at 53 to 57.
  want[52] = 5;
  want.replace(53, 5, "None.");
  // 2400 is 0x0960, stored low byte first.
  want[77] = 0x60;
  want[78] = 0x09;
  want[79] = 8;
  want[80] = 0x4E;
  want[81] = 1;
  want[84] = 8;
  want.replace(85, 8, "00/00/00");
  want[99] = 1;
  EXPECT_EQ(Image(EmptyEntry()), want);
}

TEST_F(DialEntryTest, RecordsRoundTripByteForByte) {
  Record record;
  // 37 is odd, so the 110 values all differ modulo 256 and no two bytes can be swapped unnoticed.
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 37 + 11);
  // Length bytes within their fields, so that each text is what the record holds.
  for (auto [offset, length] : {std::pair{0, 30}, {31, 20}, {52, 15}, {68, 8}, {84, 8}, {102, 7}}) {
    // The filler would give offset 52 the length 143 in a field of 15 characters. One less than
    // the full length is valid and leaves one byte behind each text to be preserved.
    record[offset] = static_cast<uint8_t>(length - 1);
  }
  record[77] = 0x00;  // Baud 38400, which needs the field to be unsigned
  record[78] = 0x96;
  DialEntry entry = DecodeDialEntry(record);
  EXPECT_EQ(entry.Baud, 38400);
  EXPECT_EQ(entry.Name.size(), 29u);
  Record again{};
  EncodeDialEntry(entry, again);
  EXPECT_EQ(again, record);  // reserved bytes and text tails included
}

TEST(TotalTime, WholeSecondsAndTheirSixBytes) {
  struct Case {
    uint64_t seconds;
    std::array<uint8_t, 6> bytes;
  };
  // The first byte is the exponent plus 129, the last holds the sign in its top bit, and the other
  // 39 bits are the fraction, highest in the last byte. For 3600, 0x8C is 140, so the scale is
  // 2^11 = 2048. 3600 / 2048 is 1.7578125, and 0.7578125 * 128 is 97, or 0x61.
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0, 0}},
      {1, {0x81, 0, 0, 0, 0, 0}},
      {65, {0x87, 0, 0, 0, 0, 0x02}},
      {3600, {0x8C, 0, 0, 0, 0, 0x61}},
      {3721, {0x8C, 0, 0, 0, 0x90, 0x68}},
      {(uint64_t{1} << 32) + 1, {0xA1, 0x80, 0, 0, 0, 0}},
      {(uint64_t{1} << 39) + 1, {0xA8, 0x01, 0, 0, 0, 0}},  // the last bit the format holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(Real48FromSeconds(c.seconds).bytes, c.bytes);
    EXPECT_EQ(Real48Seconds(Real48{c.bytes}), c.seconds);
  }
  // Exponent 0 is zero whatever the other bytes hold; a negative value counts as no time.
  EXPECT_EQ(Real48Seconds(Real48{{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}), 0u);
  EXPECT_EQ(Real48Seconds(Real48{{0x81, 0, 0, 0, 0, 0x80}}), 0u);
  // The same bytes read as a double keep their sign; only the conversion to seconds turns a
  // negative value into 0.
  EXPECT_EQ(Real48ToDouble(Real48{{0x81, 0, 0, 0, 0, 0x80}}), -1.0);
  EXPECT_EQ(Real48ToDouble(Real48{{0x80, 0, 0, 0, 0, 0}}), 0.5);

  Real48 total;
  // 60 + 61 + 3600 is 3721. Whole seconds of this size are held exactly, so adding in steps gives
  // the same bytes as converting the sum.
  for (int call : {60, 61, 3600}) AddSeconds(total, call);
  EXPECT_EQ(total, Real48FromSeconds(3721));
}

TEST_F(DialEntryTest, TheDefaultDirectoryIsCreatedOwnerOnlyWithEmptyEntries) {
  EXPECT_FALSE(DefaultDirectoryExists());
  CreateDefaultDirectory();
  EXPECT_TRUE(DefaultDirectoryExists());
  std::string file = ReadWholeFile("harbelin.dir");
  ASSERT_EQ(file.size(), 11000u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(file.substr(i * 110, 110), Image(EmptyEntry()));
  struct stat st;
  ASSERT_EQ(stat("harbelin.dir", &st), 0);
  // The mask drops the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The name in use is spelled with ".DIR"; it finds the same file.
  DirectoryTableHold hold;
  ASSERT_TRUE(LoadDirectory().ok());
  EXPECT_EQ((*DirectoryTable())[0].Password.str(), "None.");
  EXPECT_EQ((*DirectoryTable())[99].LastOn.str(), "00/00/00");
}

TEST_F(DialEntryTest, LoadingFillsTheTable) {
  PutBoards("harbelin.dir");
  DirectoryTableHold hold;
  ASSERT_NE(DirectoryTable(), nullptr);
  ASSERT_TRUE(LoadDirectory().ok());
  EXPECT_EQ((*DirectoryTable())[42].Name.str(), "Board 42");

  // A missing or short file changes nothing.
  DirectoryFileName = "other.DIR";
  EXPECT_EQ(LoadDirectory().code, 2);
  // 5500 bytes are 50 whole records, yet the load is refused, because a directory must have all
  // 100.
  WriteWholeFile("other.dir", ReadWholeFile("harbelin.dir").substr(0, 5500));
  EXPECT_EQ(LoadDirectory().code, 100);
  EXPECT_EQ((*DirectoryTable())[42].Name.str(), "Board 42");
}

TEST_F(DialEntryTest, TheTableExistsOnlyWhileHeld) {
  EXPECT_EQ(DirectoryTable(), nullptr);
  {
    DirectoryTableHold outer;
    DirectoryEntries* held = DirectoryTable();
    ASSERT_NE(held, nullptr);
    {
      // A nested hold shares the table already there. Its end must not free the table, since the
      // outer hold still uses it.
      DirectoryTableHold inner;
      EXPECT_EQ(DirectoryTable(), held);
    }
    EXPECT_EQ(DirectoryTable(), held);
  }
  EXPECT_EQ(DirectoryTable(), nullptr);
}

TEST_F(DialEntryTest, WriteBackTouchesOnlyItsRecord) {
  PutBoards("harbelin.dir");
  std::string before = ReadWholeFile("harbelin.dir");
  DialEntry edited = Board("New board", "555-1234");
  ASSERT_TRUE(WriteDirectoryRecord(0, edited).ok());
  std::string after = ReadWholeFile("harbelin.dir");
  EXPECT_EQ(after.substr(0, 110), Image(edited));
  EXPECT_EQ(after.substr(110), before.substr(110));
  // Positions run from 0 to 99, so 100 is one past the end and is reported as an error.
  EXPECT_EQ(WriteDirectoryRecord(100, edited).code, 100);

  DirectoryTableHold hold;
  ASSERT_TRUE(LoadDirectory().ok());
  // The swap happens in memory only, and RewriteDirectory carries it to the file. The edited
  // board, loaded from position 0, then starts at byte 99 * 110 = 10890, and the 98 records
  // between stay put.
  std::swap((*DirectoryTable())[0], (*DirectoryTable())[99]);
  ASSERT_TRUE(RewriteDirectory().ok());
  after = ReadWholeFile("harbelin.dir");
  EXPECT_EQ(after.substr(99 * 110), Image(edited));
  EXPECT_EQ(after.substr(0, 110), before.substr(99 * 110));
  EXPECT_EQ(after.substr(110, 98 * 110), before.substr(110, 98 * 110));
}

TEST_F(DialEntryTest, CallBookkeepingChangesTheRecordAsTheFileHoldsIt) {
  PutBoards("harbelin.dir");
  // The change is passed as a function so that it can be applied to the record read from the file,
  // not to the copy the call was made with.
  const auto add_hour = [](DialEntry& r) { AddSeconds(r.TotalTime, 3600); };
  DialEntry call = Board("Board 3", "555-03");
  // The password was edited in the file while on line: it stays, and the hour is added to it.
  DialEntry edited = call;
  edited.Password = "changed";
  edited.TotalTime = Real48FromSeconds(60);
  ASSERT_TRUE(WriteDirectoryRecord(3, edited).ok());
  bool written = false;
  ASSERT_TRUE(UpdateBoardRecord(3, call, add_hour, &written).ok());
  EXPECT_TRUE(written);
  edited.TotalTime = Real48FromSeconds(3660);
  EXPECT_EQ(ReadWholeFile("harbelin.dir").substr(330, 110), Image(edited));

  // Position 3 holds another board now (sorted, deleted, or the number edited): untouched.
  std::string before = ReadWholeFile("harbelin.dir");
  for (const DialEntry& other :
       {Board("Board 4", "555-04"), Board("Board 3", "555-99"), EmptyEntry()}) {
    // A different board at the position is no error: the status is ok and only written tells. It
    // is still true from the update above, so the call itself has to clear it.
    ASSERT_TRUE(UpdateBoardRecord(3, other, add_hour, &written).ok());
    EXPECT_FALSE(written);
  }
  // A call that came from no directory position succeeds without writing.
  ASSERT_TRUE(UpdateBoardRecord(kNoRecord, call, add_hour, &written).ok());
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadWholeFile("harbelin.dir"), before);

  DirectoryFileName = "gone.DIR";
  EXPECT_EQ(UpdateBoardRecord(3, call, add_hour).code, 2);
}

}  // namespace
}  // namespace harbelin
