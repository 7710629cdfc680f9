#include "setup/setup_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/console/console.h"
#include "setup/setup_fixture.h"
#include "support/golden_screen.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

class SetupMenuTest : public SetupTest {
 protected:
  // Runs the setup program with the keys, then Esc at its menu and the answer to the save
  // question. Gives the screen as the menu stood at that Esc.
  Screen Run(const std::string& keys, const std::string& answer = "n") {
    console.at_keys.clear();
    console.Type(keys + "\x1b" + answer);
    SetupMenu();
    EXPECT_EQ(console.PendingKeys(), 0u);
    return console.at_keys.at(console.at_keys.size() - 2);
  }
  // The summary text at (x, y) inside the full-screen window, up to the box's right edge.
  static std::string Summary(const Screen& screen, int x, int y) {
    return Trimmed(Cells(screen, y + 1, x + 1, 69));
  }
};

TEST_F(SetupMenuTest, TheMenuOverTheSummaryAndTheScreenGivenBackAsItWas) {
  Window(1, 1, 80, 24);
  GotoXY(7, 9);
  SetTextAttr(0x1E);
  ConfigRecord& c = Config();
  c.Port = 3;
  c.Baud = 38400;
  c.DataBits = 7;
  c.Parity = 'E';
  c.StopBits = 2;
  c.CallWaiting = true;
  c.RedialPause = 30;
  c.StatusLine = true;
  c.QuoteBorders = 2;
  c.DialString = "ATDP";
  c.UploadDir = "/srv/up";
  const Screen shown = Run("");
  // The box in white on cyan, the menu in it, the summary beside and below the menu.
  EXPECT_TRUE(MatchesGolden(shown, "setup/golden/summary.txt"));
  EXPECT_EQ(shown.Get(4, 1).attr, 0x3F);
  EXPECT_EQ(shown.Get(6, 3).attr, c.MenuBarColor);
  EXPECT_EQ(shown.Get(6, 4).attr, c.MenuColor);
  EXPECT_EQ(shown.Get(31, 3).attr, 0x3F);

  // Leaving closes every window: screen, output window, cursor and attribute are back.
  EXPECT_EQ(WindowDepth(), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Text(row), std::string(80, '.'));
  EXPECT_EQ(Scr().Window(), (Rect{1, 1, 80, 24}));
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 9);
  EXPECT_EQ(TextAttr(), 0x1E);

  c = DefaultConfig();
  const Screen off = Run("");
  EXPECT_EQ(Summary(off, 30, 4), "Call waiting: OFF");
  EXPECT_EQ(Summary(off, 30, 6), "Status line: OFF");
  EXPECT_EQ(Summary(off, 30, 7), "Quote borders: OFF");
}

TEST_F(SetupMenuTest, EverySubScreenClosesItsWindowsWhenItEnds) {
  const Screen first = Run("");
  // Each sub-screen left at once (the miscellaneous one answered with the settings it had):
  // the setup menu is on top again exactly as before.
  for (const std::string keys : {"h\x1b", "s\x1b", "e\x1b",
                                 "m"
                                 "n5\rnyynnnn",
                                 "c\x1b", "d\x1b"}) {
    SCOPED_TRACE(keys);
    const Screen again = Run(keys);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Cells(again, row), Cells(first, row));
    EXPECT_EQ(WindowDepth(), 0);
  }
}

TEST_F(SetupMenuTest, TheSummaryShowsWhatEachSubScreenChanged) {
  struct Case {
    std::string keys;
    int x, y;
    std::string line;
  };
  const Case cases[] = {
      {"hb9\x1b", 30, 2, "Port: 2  Baud: 9600  Parity: 8N1"},
      {"si\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\bATZ\r\x1b", 5, 10,
       "Initialization string: ATZ"},
      {"m"
       "y12\ryynnynn",
       30, 4, "Call waiting: ON"},
      {"", 30, 5, "Pause between redials: 12"},
      {"", 30, 6, "Status line: ON"},
      {"dd\b/dl\r\x1b", 5, 13, "DL dir: /dl"},
      {"dpx\bmine\r\x1b", 5, 14, "Default Dialing Directory: harbelim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const Screen shown =
        c.keys.empty() ? console.at_keys.at(console.at_keys.size() - 2) : Run(c.keys);
    EXPECT_EQ(Summary(shown, c.x, c.y), c.line);
  }
  // The phone book's field is eight wide and "harbelin" fills it: x was refused, and after
  // Backspace only the m found room.
  EXPECT_EQ(Config().DefaultDirectory.str(), "harbelim");
}

TEST_F(SetupMenuTest, AnyAnswerButNSavesAndNKeepsTheChangesInMemory) {
  struct Case {
    std::string leave;  // the key that leaves the menu, then the answer
    bool saves;
  };
  const Case cases[] = {
      {"\x1bY", true}, {"\x1b\r", true},   {"\x1b\x1b", true},
      {"\x1bq", true}, {"\x1b\0;"s, true},  // F1, its two codes taken as one key
      {"xy", true},    {"\x1bN", false},   {"xn", false},
  };
  const std::string defaults = ReadWholeFile(kConfigFileName);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leave);
    WriteWholeFile(kConfigFileName, defaults);
    console.at_keys.clear();
    console.Type("hp4\x1b" + c.leave);
    SetupMenu();
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(Cells(console.at_keys.back(), 22, 4, 29), "Save these changes? (Y/n) ");
    EXPECT_EQ(Config().Port, 4);
    EXPECT_EQ(ReadWholeFile(kConfigFileName)[271], c.saves ? 4 : 2);
    EXPECT_EQ(WindowDepth(), 0);
  }
}

TEST_F(SetupMenuTest, ASavedFileDiffersFromTheOldOneInTheChangedFieldsAlone) {
  // A file with bytes in the reserved places and behind the texts, and a tail of its own.
  std::array<uint8_t, kConfigRecordSize> image{};
  EncodeConfig(DefaultConfig(), image);
  std::string old(image.begin(), image.end());
  for (size_t i : {0, 40, 60, 150, 160, 210, 263, 275, 320, 400, 511}) old[i] = '\x5A';
  old += std::string(88, '\xA5');
  WriteWholeFile(kConfigFileName, old);
  Config() = DecodeConfig(std::span<const uint8_t, kConfigRecordSize>(
      reinterpret_cast<const uint8_t*>(old.data()), kConfigRecordSize));
  // Port 3; the dial string and the upload directory answered as they were; the marked colour
  // one step down; the phone book "harbelin" as it was.
  Run("hp3\x1b"
      "sd\r\x1b"
      "du\r\x1b"
      "cm\0P\r\x1b"s
      "dp\r\x1b",
      "y");
  std::string want = old;
  want[271] = 3;
  want[296] = 0x1F;
  EXPECT_EQ(ReadWholeFile(kConfigFileName), want);
}

TEST_F(SetupMenuTest, AFileThatCannotBeWrittenIsReportedAndTheChangesStay) {
  std::filesystem::remove(kConfigFileName);
  console.Type("hp1\x1bx\r");
  console.Type(" ");  // the box's key
  SetupMenu();
  EXPECT_EQ(console.PendingKeys(), 0u);
  const Screen& box = console.at_keys.back();
  EXPECT_NE(Cells(box, 11, 11, 69).find("Cannot save harbelin.cnf"), std::string::npos);
  EXPECT_NE(Cells(box, 12, 11, 69).find("File not found"), std::string::npos);
  EXPECT_EQ(Config().Port, 1);
  EXPECT_FALSE(std::filesystem::exists(kConfigFileName));
  EXPECT_EQ(WindowDepth(), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Text(row), std::string(80, '.'));
}

TEST_F(SetupMenuTest, TheStatusLineTakesTheTerminalsLastRowAndGivesItBack) {
  Window(1, 1, 80, 25);
  SetTextAttr(0x07);
  GotoXY(1, 25);
  Write("last line");
  // Switched on: the text on row 25 moves up, the window ends at row 24, the cursor follows.
  Run("m"
      "n5\ryyynnnn");
  EXPECT_TRUE(Config().StatusLine);
  EXPECT_EQ(Scr().Window(), (Rect{1, 1, 80, 24}));
  EXPECT_EQ(Text(24, 1, 12), "last line...");
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 24);
  // Switched off: the status row is blanked and belongs to the window again.
  WriteAt(1, 25, 0x1F, " Harbelin");
  Run("m"
      "n5\rnyynnnn");
  EXPECT_FALSE(Config().StatusLine);
  EXPECT_EQ(Scr().Window(), (Rect{1, 1, 80, 25}));
  EXPECT_EQ(Text(25), std::string(80, ' '));
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 24);
  // Unchanged, nothing moves and row 25 keeps what it shows: the terminal's last line with the
  // status line off, the status line with it on, whatever the sub-screens were asked.
  GotoXY(1, 25);
  Write("board text");
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    Config().StatusLine = on;
    if (on) {
      Window(1, 1, 80, 24);
      WriteAt(1, 25, 0x1F, " Harbelin");
    }
    const std::string row25 = Text(25);
    Run(std::string("m") + "n5\r" + (on ? "y" : "n") + "yynnnn");
    EXPECT_EQ(Config().StatusLine, on);
    EXPECT_EQ(Scr().Window(), (Rect{1, 1, 80, on ? 24 : 25}));
    EXPECT_EQ(Text(25), row25);
  }
}

// In 50-line mode the last row always stays outside the terminal's window: the status line
// switched off leaves that row blank, and the window ends above it as before.
TEST_F(SetupMenuTest, TheStatusLineSwitchedOffIn50LineModeLeavesItsRowBlank) {
  console.SetVideoMode(true);
  Config().StatusLine = true;
  Window(1, 1, 80, 49);
  SetTextAttr(0x07);
  GotoXY(1, 49);
  Write("last line");
  WriteAt(1, 50, 0x1F, " Harbelin");
  Run("m"
      "n5\rnyynnnn");
  EXPECT_FALSE(Config().StatusLine);
  EXPECT_EQ(Scr().Window(), (Rect{1, 1, 80, 49}));
  EXPECT_EQ(Text(50), std::string(80, ' '));
  EXPECT_EQ(Text(49, 1, 9), "last line");
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 49);
}

}  // namespace
}  // namespace harbelin
