/*
 * Checks the protocol table on disk and in memory: ten entries of 93 bytes, each three fields of a
 * length byte and 30 characters. Tests create the file, change it through WriteProtocolEntry, then
 * compare raw bytes and what ReadProtocolTable fills in. Messages go to a memory console, whose
 * rows can be read back.
 */
#include "config/protocol_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/memory_console.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

class ProtocolFileTest : public ::testing::Test {
 protected:
  void SetUp() override { SetConsole(&console_); }
  // Runs before the members are destroyed, so the console is withdrawn while console_ still
  // exists.
  void TearDown() override { SetConsole(nullptr); }

  // A screen row as text, without its trailing blanks.
  std::string Row(int row) const {
    std::string text = console_.RowText(row);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  ScopedWorkDir work_dir_;
  MemoryConsole console_;
};

TEST_F(ProtocolFileTest, CreatesTenPlaceholders) {
  CreateProtocolFile();
  EXPECT_EQ(Row(1), "Could not find HARBELIN.EXP --> Creating it.");
  // 15 zeros pad the name to 30 characters; 62 more are two empty 31-byte fields.
  std::string placeholder = std::string("\x0F") + "Not implemented" + std::string(15 + 62, '\0');
  ASSERT_EQ(placeholder.size(), 93u);
  std::string want;
  for (int i = 0; i < 10; ++i) want += placeholder;
  EXPECT_EQ(ReadWholeFile("harbelin.exp"), want);

  ProtocolTable table;
  ASSERT_TRUE(ReadProtocolTable(table).ok());
  for (const ProtocolEntry& entry : table) {
    EXPECT_EQ(entry.Name.str(), "Not implemented");
    EXPECT_TRUE(entry.UploadBatch.empty());
  }
}

TEST_F(ProtocolFileTest, WritingTheTenthEntryTouchesOnlyItsBytes) {
  CreateProtocolFile();
  std::string before = ReadWholeFile("harbelin.exp");
  ProtocolEntry entry;
  entry.Name = "Kermit";
  entry.UploadBatch = "KSEND.BAT";
  entry.DownloadBatch = std::string(35, 'd');  // cut to the field's 30 characters
  // Entries count from 0: entry 9 starts at 9 * 93 = 837, its batch fields at 868 and 899.
  ASSERT_TRUE(WriteProtocolEntry(9, entry).ok());
  std::string after = ReadWholeFile("harbelin.exp");
  ASSERT_EQ(after.size(), 930u);
  EXPECT_EQ(after.substr(0, 837), before.substr(0, 837));
  EXPECT_EQ(after.substr(837, 7), "\x06Kermit");
  EXPECT_EQ(after.substr(868, 10), "\x09KSEND.BAT");
  EXPECT_EQ(static_cast<uint8_t>(after[899]), 30);

  ProtocolTable table;
  ASSERT_TRUE(ReadProtocolTable(table).ok());
  EXPECT_EQ(table[9].Name.str(), "Kermit");
  EXPECT_EQ(table[9].DownloadBatch.str(), std::string(30, 'd'));
  EXPECT_EQ(table[8].Name.str(), "Not implemented");
}

TEST_F(ProtocolFileTest, AShortOrMissingTableFailsAndChangesNothing) {
  ProtocolTable table;
  table[0].Name = "kept";
  EXPECT_EQ(ReadProtocolTable(table).code, 2);
  // Nine entries, one too few: code 100, where a missing file gives 2.
  WriteWholeFile("harbelin.exp", std::string(93 * 9, '\0'));
  EXPECT_EQ(ReadProtocolTable(table).code, 100);
  EXPECT_EQ(table[0].Name.str(), "kept");
  EXPECT_EQ(WriteProtocolEntry(10, ProtocolEntry{}).code, 100);
}

}  // namespace
}  // namespace harbelin
