#include "setup/protocol_editor.h"

#include <gtest/gtest.h>

#include "setup/setup_fixture.h"

namespace harbelin {
namespace {

using ProtocolEditorTest = SetupTest;

// A record as stored: three fields of a length byte and 30 characters, filler behind each text.
std::string Record(const std::string& name, const std::string& up, const std::string& down,
                   char filler) {
  std::string record;
  for (const std::string& text : {name, up, down}) {
    record.push_back(static_cast<char>(text.size()));
    record += text + std::string(30 - text.size(), filler);
  }
  return record;
}

TEST_F(ProtocolEditorTest, ListsTheTenNamesInAMenu) {
  const std::string before = ReadWholeFile(kProtocolFileName);
  console.Type("\x1b");
  ProtocolEditor();
  const Screen& menu = console.at_keys[0];
  EXPECT_EQ(Cells(menu, 5, 20, 41), "\xD6[External Protocols]\xC4");
  for (int row = 6; row <= 15; ++row) EXPECT_EQ(Cells(menu, row, 21, 36), "Not implemented ");
  EXPECT_EQ(Cells(menu, 16, 20, 20), "\xD3");
  EXPECT_EQ(ReadWholeFile(kProtocolFileName), before);
  EXPECT_EQ(WindowDepth(), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Text(row), std::string(80, '.'));
}

TEST_F(ProtocolEditorTest, EditingTheTenthWritesOnlyItsRecord) {
  std::string file;
  for (int i = 1; i <= 10; ++i) {
    file += Record("Proto " + std::to_string(i), "up" + std::to_string(i) + ".bat",
                   "down" + std::to_string(i) + ".bat", static_cast<char>('a' + i));
  }
  WriteWholeFile(kProtocolFileName, file);
  console.Type("0");
  console.Type(std::string(8, '\b') + "ZModem\r");  // a new name
  console.Type("\r");                               // the upload batch file as it was
  console.Type("x\x1b\r");                          // Esc brings the download file back
  console.Type("\x1b");
  ProtocolEditor();

  // The name field as it waited for its first key: the prompt, the name over 29 shaded cells.
  EXPECT_EQ(Cells(console.at_keys[1], 15, 9, 59),
            "Name               : Proto 10" + std::string(21, '\xB2') + " ");
  EXPECT_EQ(Cells(console.at_keys[1], 14, 8, 9), "\xD6\xC4");
  // The menu came back with the new name.
  EXPECT_EQ(Cells(console.at_keys.back(), 15, 21, 27), "ZModem ");

  // Bytes 837 to 929 are the only ones written; the two fields left as they were keep their
  // bytes behind the text.
  const std::string saved = ReadWholeFile(kProtocolFileName);
  ASSERT_EQ(saved.size(), 930u);
  EXPECT_EQ(saved.substr(0, 837), file.substr(0, 837));
  std::string want = file.substr(837);
  want.replace(0, 31, "\x06ZModem" + std::string(24, '\0'));
  EXPECT_EQ(saved.substr(837), want);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(ProtocolEditorTest, AShortTableIsReportedAndTheEditorReturns) {
  WriteWholeFile(kProtocolFileName, std::string(93 * 9, '\0'));
  console.Type(" ");  // the box's key
  ProtocolEditor();
  const Screen& box = console.at_keys[0];
  EXPECT_NE(Cells(box, 11, 11, 69).find("Cannot read harbelin.exp"), std::string::npos);
  EXPECT_NE(Cells(box, 12, 11, 69).find("Disk read error"), std::string::npos);
  EXPECT_EQ(console.PendingKeys(), 0u);
  EXPECT_EQ(ReadWholeFile(kProtocolFileName), std::string(93 * 9, '\0'));
  EXPECT_EQ(WindowDepth(), 0);
}

}  // namespace
}  // namespace harbelin
