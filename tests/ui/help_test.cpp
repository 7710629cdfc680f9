/*
 * Exercises the help box, the key overview and the help file behind them by scripted keyboard
 * input on a simulated console. Each test that opens a box queues its keys first, because the call
 * under test returns only after reading them. The console stores a copy of the screen in at_keys
 * for each key read, so a box is judged from those copies and the live screen shows what is left
 * after it closes. Section texts come from a harbelin.hlp which most tests write into the working
 * directory beforehand.
 */
#include "ui/help.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "platform/console/console.h"
#include "ui/line_input.h"
#include "ui_fixture.h"

namespace harbelin {
namespace {

// Starts from a screen full of dots, which serve as the background marker: BoxRows stops at a dot,
// and ScreenIsUntouched looks for nothing but dots. A test that draws outside a box therefore
// can't use ScreenIsUntouched.
class HelpTest : public UiFileTest {
 protected:
  HelpTest() { Fill('.', 0x07); }

  // The help box as the viewer showed it while it waited for its key: rows 9 to the bottom.
  static std::vector<std::string> BoxRows(const Screen& s) {
    // Each row is the 77 characters of columns 2 to 78, frame included, so it compares directly
    // with Top, Inside and Bottom. The scan ends at the first row with a dot in column 2, where
    // the left frame would be. An absent box gives an empty vector.
    std::vector<std::string> rows;
    for (int row = 9; row <= 25 && s.Get(2, row).ch != '.'; ++row) {
      std::string text;
      for (int col = 2; col <= 78; ++col) text.push_back(static_cast<char>(s.Get(col, row).ch));
      rows.push_back(text);
    }
    return rows;
  }
  // The text may have at most 75 characters; a longer one would make the unsigned padding count
  // wrap around.
  static std::string Inside(std::string_view text) {
    return "\xB3" + std::string(text) + std::string(75 - text.size(), ' ') + "\xB3";
  }
  static std::string Top() { return "\xDA\xC4[ HELP ]" + std::string(66, '\xC4') + "\xBF"; }
  static std::string Bottom() {
    return "\xC0" + std::string(47, '\xC4') + "Press any key" + std::string(15, '\xC4') + "\xD9";
  }
  bool ScreenIsUntouched() const {
    for (int row = 1; row <= 25; ++row) {
      if (Text(row) != std::string(80, '.')) return false;
    }
    return true;
  }
};

// Covers the shapes a lookup has to handle: text ahead of any header, a section of exactly three
// lines, an empty one, one of five lines, and a section placed after the end mark.
const char kSample[] =
    "intro line\r\n"
    "##30\r\n"
    "Alt-A sets the alarm.\r\n"
    "Second line.\r\n"
    "Third line.\r\n"
    "##4\r\n"
    "##5\r\n"
    "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n"
    "##END\r\n"
    "##6\r\n"
    "after the end\r\n";

TEST_F(HelpTest, SectionsAreShownInABoxSizedToTheirLines) {
  WriteWholeFile("HARBELIN.HLP", kSample);  // the name is found in any letter case
  struct Case {
    uint8_t section;
    std::vector<std::string> text;
  };
  const Case cases[] = {
      {scan::kAltA, {"Alt-A sets the alarm.", "Second line.", "Third line."}},
      {4, {}},                       // a header right before the next: frame rows only
      {5, {"one", "two", "three"}},  // a longer section shows its first three lines
  };
  for (const Case& c : cases) {
    // Copies from the previous case must go, or the count of one below would fail from the second
    // case on.
    console.at_keys.clear();
    console.Type("k");
    HelpViewer(c.section);
    ASSERT_EQ(console.at_keys.size(), 1u);
    std::vector<std::string> expected{Top()};
    for (const std::string& line : c.text) expected.push_back(Inside(line));
    expected.push_back(Bottom());
    // The cast makes the section print as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(BoxRows(console.at_keys[0]), expected) << int(c.section);
    const Screen& s = console.at_keys[0];
    // Column 4 holds the "[" of the title, which has its own colour; column 3 is plain frame.
    EXPECT_EQ(s.Get(4, 9).attr, 0x4F);
    EXPECT_EQ(s.Get(3, 9).attr, 0x3F);
    // Bottom has 48 characters before "Press any key", so with the box starting at column 2 the P
    // falls on column 50. The row follows the text: three lines fill rows 10 to 12 and put the
    // bottom on row 13.
    EXPECT_EQ(s.Get(50, 10 + c.text.size()).attr, 0x4F);
    EXPECT_TRUE(ScreenIsUntouched());
    EXPECT_EQ(WindowDepth(), 0);
  }
}

TEST_F(HelpTest, AbsentSectionsShowNothing) {
  struct Case {
    const char* file;
    uint8_t section;
  };
  const Case cases[] = {
      {kSample, 6},                     // behind ##END
      {kSample, 7},                     // nowhere
      {"##1\r\none\r\n##2\r\ntwo", 3},  // no ##END and no such section
      {"", 0},
  };
  for (const Case& c : cases) {
    WriteWholeFile("harbelin.hlp", c.file);
    HelpViewer(c.section);
    // No key was queued and no copy was stored, so the viewer returned without ever waiting.
    EXPECT_TRUE(console.at_keys.empty()) << int(c.section);
    EXPECT_TRUE(ScreenIsUntouched());
  }
}

// The first header is 93 characters long and starts with "##9", yet it must not match section 9;
// the w line belongs to the exact header after it.
TEST_F(HelpTest, LinesAreCutToTheBoxAndLongLinesReadAt80) {
  // A header line longer than 80 characters is read as its first 80 only; a text line is shown
  // as far as the box is wide.
  WriteWholeFile("harbelin.hlp", "##9" + std::string(90, 'z') + "\r\n##9\r\n" +
                                     std::string(100, 'w') + "\r\n##END\r\n");
  console.Type("k");
  HelpViewer(9);
  ASSERT_EQ(console.at_keys.size(), 1u);
  EXPECT_EQ(BoxRows(console.at_keys[0]),
            (std::vector<std::string>{Top(), Inside(std::string(75, 'w')), Bottom()}));
}

TEST_F(HelpTest, RepeatedLookupsLeaveNoFileOpen) {
  auto open_descriptors = [] {
    // The count includes the "." and ".." entries and the descriptor opendir itself holds. Both
    // calls carry the same surplus, so only their difference matters.
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
      while (readdir(d) != nullptr) ++n;
      closedir(d);
    }
    return n;
  };
  WriteWholeFile("harbelin.hlp", kSample);
  const int before = open_descriptors();
  // Asks for sections 100 to 149, four times each. None is in kSample, so no call waits for a key.
  for (int i = 0; i < 200; ++i) HelpViewer(static_cast<uint8_t>(100 + i % 50));
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(HelpTest, AMissingOrUnreadableFileIsReportedInABox) {
  console.Type("k");
  HelpViewer(0);
  ASSERT_EQ(console.at_keys.size(), 1u);
  EXPECT_EQ(
      BoxRows(console.at_keys[0]),
      (std::vector<std::string>{Top(), Inside("Help file harbelin.hlp not found."), Bottom()}));
  EXPECT_TRUE(ScreenIsUntouched());

  // A directory of that name exists but can't be read as a text file, which reaches the failure
  // path by another way than a missing name.
  std::filesystem::create_directory("harbelin.hlp");
  console.at_keys.clear();
  console.Type("k");
  HelpViewer(0);
  ASSERT_EQ(console.at_keys.size(), 1u);
  const std::vector<std::string> rows = BoxRows(console.at_keys[0]);
  ASSERT_EQ(rows.size(), 3u);
  // Compares just the frame character and the 23 characters of the fixed beginning, leaving the
  // wording of the reason open.
  EXPECT_EQ(rows[1].substr(0, 24), "\xB3Help file harbelin.hlp ");
  EXPECT_TRUE(ScreenIsUntouched());
  EXPECT_EQ(console.PendingKeys(), 0u);
}

TEST_F(HelpTest, F1InAnInputFieldShowsItsSectionAndEditingGoesOn) {
  WriteWholeFile("harbelin.hlp", "##200\r\nUpload file help.\r\n##END\r\n");
  // Row 20 lies below the three-row help box at rows 9 to 11, so the field and the box don't
  // overlap.
  GotoXY(5, 20);
  console.Type("ab");
  console.Extended(scan::kF1);
  console.Type("k");  // closes the help box
  console.Type("c\r");
  EXPECT_EQ(InputLineHelp("x", 10, 200), "xabc");
  ASSERT_EQ(console.at_keys.size(), 7u);  // a, b, 0, 59, the box's key, c, Enter
  // F1 arrives as two reads, 0 and then 59, so index 4 is the copy made while the box waited for
  // its k.
  const std::vector<std::string> rows = BoxRows(console.at_keys[4]);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], Inside("Upload file help."));
  EXPECT_EQ(Text(20, 5, 9), "xabc\xB2");
}

TEST_F(HelpTest, QuickHelpListsTheKeysAndOpensSectionsOfExtendedKeys) {
  WriteWholeFile("harbelin.hlp", "##30\r\nAlarm help.\r\n##END\r\n");
  console.Extended(scan::AltLetter('A'));
  console.Type("k");                       // closes the section's box
  console.Extended(scan::AltLetter('W'));  // no section: nothing shown
  console.Type("\x1b");
  QuickHelp();
  EXPECT_EQ(ExplodeDelay, 0);
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_TRUE(ScreenIsUntouched());
  EXPECT_EQ(console.PendingKeys(), 0u);
  // The window opened pair by pair (11 pauses for 24 rows), the three-row section box with one
  // pause; both closed at once.
  EXPECT_EQ(console.delayed_ms, 10 * (11 + 1));
  // Two reads for Alt-A, one for the box's k, two for Alt-W and one for Esc. Index 2 is thus the
  // copy with the section box open.
  ASSERT_EQ(console.at_keys.size(), 6u);
  EXPECT_EQ(BoxRows(console.at_keys[2])[1], Inside("Alarm help."));

  const std::string lines[21] = {
      "   Alt-A - Alarm             \xB3 F1 - Help           ",
      "   Alt-B - Baud Rates        \xB3 F2 - ANSI codes       ",
      "   Alt-C - Clear Screen      \xB3 F3 - Foreign letters  ",
      "   Alt-D - Dialing Directory \xB3 F4 - Tag Line         ",
      "   Alt-E - Local Echo        \xB3 F5 - Save Macro       ",
      "   Alt-F - Send Vosslett     \xB3 F6 - Password         ",
      "   Alt-H - Hang up           \xB3 F10- MAIN MENU        ",
      "   Alt-I - Send init. string \xB3 F9 - Line speed       ",
      "   Alt-J - Run a Script      \xB3                 ",
      "   Alt-L - Add Line Feeds    \xB3                 ",
      "   Alt-M - Edit Macros       \xC3" + std::string(26, '\xC4'),
      "   Alt-P - Capture Screen    \xB3 ^End - Break    ",
      "   Alt-Q - Quoting           \xB3 ^Home- Capture  ",
      "   Alt-R - Drop to DOS       \xB3                 ",
      "   Alt-S - Setup             \xB3                    ",
      "   Alt-T - Toggle Printer    \xB3                    ",
      "   Alt-U - File Editor       \xC3" + std::string(27, '\xC4'),
      "   Alt-V - 25/43/50 video    \xB3 PgUp - Upload       ",
      "   Alt-X - EXIT              \xB3 PgDn - Download     ",
      "   " + std::string(26, '\xC4') + "\xC1" + std::string(27, '\xC4'),
      "        Shift F1-F10 - User definable macros      ",
  };
  // The first copy predates any section box, so the whole list is visible in it.
  const Screen& shown = console.at_keys.front();
  for (int row = 2; row <= 23; ++row) {
    std::string text;
    for (int col = 2; col <= 79; ++col) text.push_back(static_cast<char>(shown.Get(col, row).ch));
    // The 21 lines fill rows 2 to 22 and row 23 is blank inside the frame. Padding to 78 makes
    // trailing blanks in the table irrelevant.
    const std::string& line = row <= 22 ? lines[row - 2] : std::string();
    EXPECT_EQ(text, line + std::string(78 - line.size(), ' ')) << row;
  }
  EXPECT_EQ(shown.Get(1, 1), (Cell{0xD6, 0x1F}));
  EXPECT_EQ(shown.Get(80, 24), (Cell{0xBD, 0x1F}));
  EXPECT_EQ(shown.Get(40, 25).ch, '.');
}

TEST_F(HelpTest, TheBuiltInHelpFileCoversEveryKeyAndField) {
  const std::string example = ReadWholeFile(HARBELIN_SOURCE_DIR "/examples/harbelin.hlp");
  ASSERT_FALSE(example.empty());
  EXPECT_EQ(BuiltInHelpText(), example);
  EXPECT_TRUE(example.ends_with("\r\n##END\r\n"));
  std::istringstream lines(example);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_TRUE(line.ends_with("\r")) << line;  // CR LF throughout
    // getline removes the LF but leaves the CR, hence 76 for the 75 columns inside the box.
    EXPECT_LE(line.size(), 76u) << line;        // 75 characters and the CR
  }

  std::string why;
  ASSERT_TRUE(EnsureHelpFile(&why));
  EXPECT_EQ(ReadWholeFile("harbelin.hlp"), example);
  std::vector<int> sections = {0,  63, 200, 201, 202, 203, 204, 205, 210, 211, 212, 59, 60,
                               61, 62, 63,  64,  65,  66,  67,  68,  73,  81,  117, 119};
  // The same nineteen Alt letters that the QuickHelp list names; a key added there needs a section
  // in the help file and a letter here.
  for (char letter : std::string("ABCDEFHIJLMPQRSTUVX"))
    sections.push_back(scan::AltLetter(letter));
  for (int code = scan::kShiftF1; code <= scan::kShiftF10; ++code) sections.push_back(code);
  for (int section : sections) {
    console.at_keys.clear();
    console.Type("k");
    HelpViewer(static_cast<uint8_t>(section));
    ASSERT_EQ(console.at_keys.size(), 1u) << "no section " << section;
    const size_t rows = BoxRows(console.at_keys[0]).size();
    // Top and bottom take two rows, so this demands one to three text lines: a section may be
    // neither empty nor missing.
    EXPECT_TRUE(rows >= 3 && rows <= 5) << section;
  }
}

TEST_F(HelpTest, EnsureHelpFileKeepsAnExistingFileAndReportsFailure) {
  WriteWholeFile("Harbelin.HLP", "##0\r\nmine\r\n##END\r\n");
  EXPECT_TRUE(EnsureHelpFile(nullptr));
  EXPECT_EQ(ReadWholeFile("Harbelin.HLP"), "##0\r\nmine\r\n##END\r\n");
  // Where file names ignore letter case, both names lead to the same file, so mere existence of
  // the lower-case name proves nothing; only a second, separate file is a failure.
  EXPECT_FALSE(std::filesystem::exists("harbelin.hlp") &&
               !std::filesystem::equivalent("harbelin.hlp", "Harbelin.HLP"));

  // A working directory that has been removed takes no new file.
  std::filesystem::create_directory("gone");
  std::filesystem::current_path("gone");
  std::filesystem::remove("../gone");
  std::string why;
  EXPECT_FALSE(EnsureHelpFile(&why));
  EXPECT_TRUE(why.starts_with("Could not write harbelin.hlp: ")) << why;
  // Leaves the removed directory, so that whatever runs next in this process has a working
  // directory that exists.
  std::filesystem::current_path("/");
}

}  // namespace
}  // namespace harbelin
