// The entry commands of the directory screen, driven by its keys: the editor, delete, find, the
// sort and the printout, with what each leaves in the directory file.
#include "dialing/entry_commands.h"

#include <cstdlib>

#include "dialing/dialing_fixture.h"
#include "platform/dos/printer.h"
#include "ui/text_helpers.h"

namespace harbelin {
namespace {

const std::string kEnter = "\r";
std::string Enters(int n) {
  return std::string(static_cast<size_t>(n), '\r');
}
std::string Backspaces(int n) {
  return std::string(static_cast<size_t>(n), '\b');
}

using EntryCommandsTest = DialingTest;

TEST_F(EntryCommandsTest, EditingWithEnterEverywhereWritesTheRecordBackByteForByte) {
  // Entry 5 as another tool may have left it: bytes behind its texts that are not zero.
  std::string file = ReadWholeFile("harbelin.dir");
  std::string record = file.substr(440, 110);
  for (size_t i : {20u, 45u, 60u, 75u, 90u, 108u}) record[i] = 'Z';
  record[99] = 7;  // a reserved byte
  file.replace(440, 110, record);
  WriteWholeFile("harbelin.dir", file);

  const Screen& editor_open = [&]() -> const Screen& {
    Run(Go(5) + "E" + Enters(10));
    return console_.at_key[3];  // the first key the editor read
  }();
  EXPECT_EQ(ReadWholeFile("harbelin.dir"), file);
  EXPECT_EQ(RowOf(editor_open, 10).substr(20, 15), "  Edit Entry #5");
  EXPECT_EQ(RowOf(editor_open, 12).substr(20, 40),
            "  Name       : Board 5" + Replicate("\xB2", 18));
  EXPECT_EQ(RowOf(editor_open, 16).substr(20, 40), "  Baud       :  2400      Bits       : 8");
  EXPECT_EQ(RowOf(editor_open, 17).substr(20, 40), "  Parity     : N          Stop Bit   : 1");
  EXPECT_EQ(RowOf(editor_open, 18).substr(20, 20), "  Times on   : 0\xB2\xB2\xB2\xB2");
  EXPECT_EQ(RowOf(editor_open, 21).substr(59, 7), "F1-Help");
  EXPECT_EQ(editor_open.Get(20, 9).ch, 0xDA);
  EXPECT_EQ(editor_open.Get(20, 9).attr, 0x01);
  EXPECT_EQ(editor_open.Get(21, 12).attr, 0x0F);
}

TEST_F(EntryCommandsTest, EditingEveryField) {
  const std::string keys = Go(2) + "E" +                   //
                           Backspaces(7) + "New name\r" +  // Name
                           "\r" +                          // Number
                           Backspaces(5) + "pw\r" +        // Password
                           "LOGON\r" +                     // Script
                           " \r" +                         // "2400 " is refused...
                           Backspaces(5) + "38400\r" +     // ...and edited again
                           "9\r" +                         // 9 is ignored, Enter keeps 8
                           ExtKey(scan::kEnd) +
                           "e" +        // parity: End (scan code 79, an O) is ignored
                           "2" +        // stop bits
                           "\b300\r" +  // times on
                           "F5text\r";  // macro, cut to 7
  const Screen& shown = Run(keys);
  const DialEntry e = Record(1);
  EXPECT_EQ(e.Name, "New name");
  EXPECT_EQ(e.Number, "555-2");
  EXPECT_EQ(e.Password, "pw");
  EXPECT_EQ(e.Script, "LOGON");
  EXPECT_EQ(e.Baud, 38400);
  EXPECT_EQ(e.DataBits, 8);
  EXPECT_EQ(e.Parity, 'E');
  EXPECT_EQ(e.StopBits, 2);
  EXPECT_EQ(e.TimesOn, 300);
  EXPECT_EQ(e.SaveMacro, "F5text");
  // The table has the edit too: the row shows it at once.
  EXPECT_EQ(RowOf(shown, 6).substr(9, 8), "New name");

  Run(Go(2) + "E" + Enters(8) + Backspaces(3) + "abc\r\r");  // times on that is no number
  EXPECT_EQ(Record(1).TimesOn, 0);
}

TEST_F(EntryCommandsTest, DeleteAsksAndLeavesTheMark) {
  const std::string before = ReadWholeFile("harbelin.dir");
  Run(Go(3) + "Dn" + "D" + kEsc);
  EXPECT_EQ(ReadWholeFile("harbelin.dir"), before);
  const Screen& asked = console_.at_key[3];
  EXPECT_EQ(RowOf(asked, 20).substr(10, 33), "Deleting Board 3.  Are you sure? ");
  EXPECT_EQ(asked.Get(10, 19).ch, 0xC9);
  EXPECT_EQ(asked.Get(11, 20).attr, 0x4F);

  const Screen& shown = Run(Go(3) + " " + ExtKey(scan::kDel) + "y");
  EXPECT_EQ(ReadWholeFile("harbelin.dir").substr(220, 110), Image(EmptyEntry()));
  EXPECT_EQ(Marks(), (std::vector<int>{2}));
  EXPECT_EQ(RowOf(shown, 7).substr(3, 8), "  3.\x10   ");
}

TEST_F(EntryCommandsTest, FindWrapsAndIgnoresCase) {
  std::vector<DialEntry> entries = Boards(3);
  entries[0].Name = "The BBS";
  entries[2].Name = "Other bbs";
  PutDirectory(entries);
  struct Case {
    int bar;           // entry number the search starts at
    std::string text;  // typed over an empty default
    int found;         // the entry under the bar after F
  };
  const Case cases[] = {
      {1, "bbs", 1},                  // the highlighted entry itself
      {2, "bbs", 3}, {60, "bbs", 1},  // wraps to the start
      {2, "", 2},                     // an empty text: the next entry with a name
      {50, "", 1},   {2, "nowhere", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " from " + std::to_string(c.bar));
    View().FindText = "";
    Run(Go(c.bar) + "F" + c.text + "\r");
    EXPECT_EQ(View().HighlightedPosition() + 1, c.found);
    EXPECT_EQ(View().FindText, c.text);
  }
  // The prompt box and the previous text as the default.
  Run(Go(2) + "F\r");
  const Screen& prompt = console_.at_key[3];
  EXPECT_EQ(RowOf(prompt, 21).substr(29, 7),
            "\xD6"
            "Find: ");
  EXPECT_EQ(RowOf(prompt, 22).substr(36, 8), "nowhere\xB2");
}

TEST_F(EntryCommandsTest, SortOrders) {
  struct Board {
    std::string name, number, last_on;
    uint16_t calls;
  };
  const std::vector<Board> boards = {
      {"b", "555-3", "12/01/92", 5}, {"", "", "00/00/00", 9},       {"a", "555-1", "01/15/93", 3},
      {"c", "555-2", "06/30/92", 5}, {"d", "555-4", "11/11/91", 3},
  };
  std::vector<DialEntry> entries;
  for (const Board& b : boards) {
    DialEntry e = EmptyEntry();
    e.Name = b.name;
    e.Number = b.number;
    e.LastOn = b.last_on;
    e.TimesOn = b.calls;
    entries.push_back(e);
  }
  struct Case {
    std::string keys;
    std::vector<std::string> names;  // of the first five positions afterwards
  };
  const Case cases[] = {
      {"ND", {"d", "c", "b", "a", ""}},  // the empty name last
      {"NA", {"a", "", "b", "c", "d"}},  // the empty name keeps its place
      // Equal counts change places whenever the exchange sort compares them.
      {"#A", {"d", "a", "c", "b", ""}},
      {"#D", {"b", "", "c", "a", "d"}},  // the unnamed entry never moves, whatever its count
      {"PA", {"a", "", "c", "b", "d"}},
      {"L" + kEsc, {"b", "d", "c", "a", ""}},  // Esc at the order means descending; month first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PutDirectory(entries);
    const Screen& shown = Run(" S" + c.keys);
    std::vector<std::string> names;
    for (int p = 0; p < 5; ++p) names.push_back(Record(p).Name.str());
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(TrimRight(RowOf(shown, 5).substr(9, 10)), c.names[0]);  // the page is redrawn
    EXPECT_EQ(Marks(), (std::vector<int>{0}));  // the mark stays at its position
  }
  // Esc at the first menu changes nothing.
  PutDirectory(entries);
  const std::string before = ReadWholeFile("harbelin.dir");
  const Screen& menu = [&]() -> const Screen& {
    Run("S" + kEsc);
    return console_.at_key[1];
  }();
  EXPECT_EQ(ReadWholeFile("harbelin.dir"), before);
  EXPECT_NE(RowOf(menu, 5).find("[Sort on]"), std::string::npos);
  EXPECT_NE(RowOf(menu, 6).find(" (#) of calls"), std::string::npos);
}

class PrintTest : public EntryCommandsTest {
 protected:
  void TearDown() override {
    unsetenv("HARBELIN_PRINTER");
    (void)PrinterClose();
    EntryCommandsTest::TearDown();
  }
};

TEST_F(PrintTest, TheListingHasAHeaderAndAllHundredEntries) {
  std::vector<DialEntry> entries = Boards(2);
  entries[1].Password = "secret";
  entries[1].LastOn = "05/07/93";
  entries[1].Name = "A board with a long name of 30";
  entries[1].Number = "1-800-555-0199 x1234";
  PutDirectory(entries);
  Run("P");
  ASSERT_TRUE(PrinterClose().ok());
  const std::string printed = ReadWholeFile("harbelin.prn");
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> split;
    for (size_t at = 0; at < printed.size();) {
      const size_t end = printed.find("\r\n", at);
      if (end == std::string::npos) break;
      split.push_back(printed.substr(at, end - at));
      at = end + 2;
    }
    return split;
  }();
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0], "      Name                                   Number  Settings   Last On   ");
  EXPECT_EQ(lines[1], "  1.  Board 1" + std::string(33, ' ') + "555-1  2400-8N1   00/00/00");
  // A long number covers the end of a long name; the password is never printed.
  EXPECT_EQ(lines[2], "  2.  A board with a long nam  1-800-555-0199 x1234  2400-8N1   05/07/93");
  EXPECT_EQ(printed.find("secret"), std::string::npos);
  // Entry 100's number takes the leading blank: its name stands where every other's does.
  EXPECT_EQ(lines[100].substr(0, 6), "100.  ");
}

TEST_F(PrintTest, APrinterThatCannotBeWrittenIsReported) {
  setenv("HARBELIN_PRINTER", "/nonexistent/printer", 1);
  Run("P ");
  bool reported = false;
  for (const Screen& s : console_.at_key) {
    reported |= RowOf(s, 11).find("The directory could not be printed.") != std::string::npos;
  }
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace harbelin
