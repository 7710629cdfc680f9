#include "messages/borders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "messages_fixture.h"
#include "platform/console/console.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

// A double-line border typed into the designer, its upper left corner two characters only,
// and the 32 bytes it is stored as: per piece the length byte, the characters, zeros behind.
const std::string kDoubleKeys =
    "\xC9\xCD\r"      // upper left: 2 characters
    "\xCD\r"          // top
    "\xCD\xCD\xBB\r"  // upper right
    "  \xBA\r"        // right side
    "\xCD\xCD\xBC\r"  // lower right
    "\xCD\r"          // bottom
    "\xC8\xCD\xCD\r"  // lower left
    "\xBA  \r";       // left side
const std::string kDoubleImage =
    "\x02\xC9\xCD\x00"
    "\x01\xCD\x00\x00"
    "\x03\xCD\xCD\xBB"
    "\x03  \xBA"
    "\x03\xCD\xCD\xBC"
    "\x01\xCD\x00\x00"
    "\x03\xC8\xCD\xCD"
    "\x03\xBA  "s;
// A border of plain characters: +-+ corners, | sides, = bottom.
const std::string kPlainKeys = "+\r-\r+\r|\r+\r=\r+\r|\r";
const std::string kPlainImage =
    "\x01+\x00\x00"
    "\x01-\x00\x00"
    "\x01+\x00\x00"
    "\x01|\x00\x00"
    "\x01+\x00\x00"
    "\x01=\x00\x00"
    "\x01+\x00\x00"
    "\x01|\x00\x00"s;

// Three borders on file, told apart by their top: A, B, C.
std::string ThreeBorders() {
  std::string file;
  for (char top : {'A', 'B', 'C'}) {
    std::string image = kPlainImage;
    image[5] = top;
    file += image;
  }
  return file;
}

class BordersTest : public MessagesTest {
 protected:
  // A border that no file holds, to see whether SelectBorder replaced it.
  static BorderRecord Sentinel() {
    BorderRecord border;
    border.Top = "S";
    return border;
  }
  uint8_t Select(const std::string& keys, BorderRecord& border) {
    console.Type(keys);
    uint8_t number = 99;
    SelectBorder(number, border);
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(WindowDepth(), 0);
    return number;
  }
  // The sample lines of a selection screen kept at a key: rows 10 to 12 of the window, from
  // its first column (21) on; "No border." alone on row 12 otherwise.
  static std::string Sample(const Screen& screen) {
    return KeyWatchConsole::Text(screen, 10, 21, 41) + "|" +
           KeyWatchConsole::Text(screen, 12, 21, 41);
  }
  static std::string PlainSample(char top) {
    return "     +" + std::string(10, top) + "+    |     +" + std::string(10, '=') + "+    ";
  }
  static std::string NoBorderSample() {
    return std::string(21, ' ') + "|No border." + std::string(11, ' ');
  }
  // Runs the designer with one key: it shows only a box that says the text, and asks nothing.
  ::testing::AssertionResult DesignerOnlySays(const std::string& text) {
    console.shown.clear();
    console.Type(" ");
    DesignBorder();
    const std::string row =
        console.shown.empty() ? "" : KeyWatchConsole::Text(console.shown[0], 11);
    if (console.PendingKeys() == 0 && WindowDepth() == 0 && console.shown.size() == 1 &&
        row.find(text) != std::string::npos) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << console.shown.size() << " screens shown, the first: " << row;
  }
};

TEST_F(BordersTest, ADesignedBorderIsSavedPreviewedAndChosen) {
  console.Type(kDoubleKeys + "y" + kPlainKeys + "Y");
  DesignBorder();
  DesignBorder();
  EXPECT_EQ(console.PendingKeys(), 0u);
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(ReadWholeFile("BORDERS.DAT"), kDoubleImage + kPlainImage);

  // The designer over a cleared screen: the first prompt at the top; after the first piece the
  // sample, the pieces not typed yet shown as blanks, and the next prompt below it.
  ASSERT_GE(console.shown.size(), 4u);
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 2, 2, 38),
            "Enter 3 chars for upper left corner: ");
  const Screen& second = console.shown[3];
  EXPECT_EQ(KeyWatchConsole::Text(second, 2), std::string(80, ' '));
  EXPECT_EQ(KeyWatchConsole::Text(second, 3, 2, 44), "     \xC9\xCD" + std::string(36, ' '));
  EXPECT_EQ(KeyWatchConsole::Text(second, 6, 2, 29), "Enter the char for the top: ");
  // At the save question: the whole border, then "Save this border? ".
  const Screen& save = console.shown[kDoubleKeys.size()];
  EXPECT_EQ(KeyWatchConsole::Text(save, 3, 2, 21),
            "     \xC9\xCD" + std::string(10, '\xCD') + "\xCD\xCD\xBB");
  EXPECT_EQ(KeyWatchConsole::Text(save, 4, 2, 22), "     \xBA  " + std::string(10, ' ') + "  \xBA");
  EXPECT_EQ(KeyWatchConsole::Text(save, 5, 2, 22),
            "     \xC8\xCD\xCD" + std::string(10, '\xCD') + "\xCD\xCD\xBC");
  EXPECT_EQ(KeyWatchConsole::Text(save, 7, 2, 19), "Save this border? ");

  // Browsing shows border 1 and 2 in the selection box; Enter on 1 chooses it.
  console.shown.clear();
  BorderRecord border = Sentinel();
  EXPECT_EQ(Select(Ext(scan::kPgDn) + Ext(scan::kPgDn) + Ext(scan::kPgUp) + "\r", border), 1);
  ASSERT_EQ(console.shown.size(), 4u);
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 5, 20, 60),
            "\xDA" + std::string(39, '\xC4') + "\xBF");
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 6, 21, 43), "Please select a border.");
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 7, 21, 46), "Press PgUp,PgDn to browse.");
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 8, 21, 34), "Enter selects.");
  EXPECT_EQ(Sample(console.shown[0]), NoBorderSample());
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[1], 10, 21, 41),
            "     \xC9\xCD" + std::string(10, '\xCD') + "\xCD\xCD\xBB ");
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[1], 11, 21, 41),
            "     \xBA  " + std::string(10, ' ') + "  \xBA");
  EXPECT_EQ(Sample(console.shown[2]), PlainSample('-'));
  EXPECT_EQ(border.UpperLeft, "\xC9\xCD");
  EXPECT_EQ(border.UpperLeft.size(), 2u);
  EXPECT_EQ(border.LeftSide, "\xBA  ");
  EXPECT_EQ(Config().QuoteBorders, 1);
}

TEST_F(BordersTest, NoOrEscAtTheSaveQuestionSavesNothingButKeepsTheBorder) {
  // A missing file is created empty all the same.
  console.Type(kDoubleKeys + "n");
  DesignBorder();
  EXPECT_TRUE(fs::exists("BORDERS.DAT"));
  EXPECT_EQ(ReadWholeFile("BORDERS.DAT"), "");
  EXPECT_EQ(CurrentBorder.UpperLeft, "\xC9\xCD");
  EXPECT_EQ(CurrentBorder.Bottom, "\xCD");
  EXPECT_EQ(CurrentBorder.LeftSide, "\xBA  ");

  WriteWholeFile("BORDERS.DAT", kPlainImage);
  console.Type(kDoubleKeys + "\x1b");
  DesignBorder();
  EXPECT_EQ(ReadWholeFile("BORDERS.DAT"), kPlainImage);
  EXPECT_EQ(console.PendingKeys(), 0u);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(BordersTest, TheDesignerValidatesNothingAndAppendsAfterTheLastWholeRecord) {
  // Eight empty answers are eight empty pieces; a partial record at the end of the file is
  // replaced by the new one.
  WriteWholeFile("BORDERS.DAT", kPlainImage + "\x01+\x00");
  console.Type(std::string(8, '\r') + "Y");
  DesignBorder();
  EXPECT_EQ(ReadWholeFile("BORDERS.DAT"), kPlainImage + std::string(32, '\0'));
  EXPECT_TRUE(CurrentBorder.Top.empty());
}

// A border saved is added by replacing the file whole: a program reading the old file
// meanwhile reads it as it was.
TEST_F(BordersTest, ASavedBorderReplacesTheFileWhole) {
  WriteWholeFile("BORDERS.DAT", kPlainImage);
  HeldOpen old("BORDERS.DAT");
  console.Type(kDoubleKeys + "Y");
  DesignBorder();
  EXPECT_EQ(old.Bytes(), kPlainImage);
  EXPECT_EQ(ReadWholeFile("BORDERS.DAT"), kPlainImage + kDoubleImage);
}

// Border numbers are one byte: the 255th border is the last one designed. With 255 on file the
// designer says so before it asks for anything, and the file stays as it is.
TEST_F(BordersTest, TheDesignerStopsAt255Borders) {
  std::string file;
  for (int i = 0; i < 254; ++i) file += kPlainImage;
  WriteWholeFile("BORDERS.DAT", file);
  console.Type(kDoubleKeys + "Y");
  DesignBorder();
  ASSERT_EQ(ReadWholeFile("BORDERS.DAT"), file + kDoubleImage);

  EXPECT_TRUE(DesignerOnlySays("BORDERS.DAT holds 255 borders."));
  EXPECT_EQ(ReadWholeFile("BORDERS.DAT"), file + kDoubleImage);
}

TEST_F(BordersTest, ADesignerThatCannotOpenTheFileSaysSoAndAsksNothing) {
  fs::create_directory("borders.dat");
  CurrentBorder = BorderRecord{};
  CurrentBorder.Top = "S";
  EXPECT_TRUE(DesignerOnlySays("Cannot open borders.dat"));
  EXPECT_EQ(CurrentBorder.Top, "S");
}

TEST_F(BordersTest, BrowsingIsARing) {
  struct Case {
    std::string keys;
    int number;
    char border_top;  // 'S': the border passed in is unchanged
    std::string last_shown;
  };
  const std::string up = Ext(scan::kPgUp), down = Ext(scan::kPgDn);
  const Case cases[] = {
      {up + "\r", 3, 'C', PlainSample('C')},
      {down + down + down + down + "\r", 0, 'C', NoBorderSample()},
      {down + down + "\r", 2, 'B', PlainSample('B')},
      {up + up + up + up + "\r", 0, 'A', NoBorderSample()},
      // Other keys are ignored, Esc and the arrows among them.
      {"x\x1b" + Ext(scan::kUp) + Ext(scan::kDown) + "\r", 0, 'S', NoBorderSample()},
  };
  WriteWholeFile("borders.dat", ThreeBorders());
  for (const Case& c : cases) {
    console.shown.clear();
    BorderRecord border = Sentinel();
    Config().QuoteBorders = 77;
    EXPECT_EQ(Select(c.keys, border), c.number) << c.keys.size();
    EXPECT_EQ(Config().QuoteBorders, c.number);
    EXPECT_EQ(border.Top.str(), std::string(1, c.border_top));
    EXPECT_EQ(Sample(console.shown.back()), c.last_shown);
  }
}

TEST_F(BordersTest, AMissingOrEmptyFileOffersOnlyNoBorder) {
  for (bool empty_file : {false, true}) {
    if (empty_file) WriteWholeFile("BORDERS.DAT", "");
    console.shown.clear();
    BorderRecord border = Sentinel();
    EXPECT_EQ(Select(Ext(scan::kPgUp) + Ext(scan::kPgDn) + "\r", border), 0);
    EXPECT_EQ(border.Top, "S");
    ASSERT_EQ(console.shown.size(), 3u);  // no failure box took a key
    for (const Screen& screen : console.shown) EXPECT_EQ(Sample(screen), NoBorderSample());
    EXPECT_EQ(fs::exists("BORDERS.DAT"), empty_file);  // selecting creates nothing
  }
}

TEST_F(BordersTest, ADamagedFileIsNamedInABoxAndUsedUpToItsLastWholeRecord) {
  struct Case {
    std::string file;
    std::string what, why;
    std::string keys;  // after the key that closes the box
    int number;
    std::string top;
  };
  std::string long_top = kPlainImage;
  long_top[4] = 7;  // the top's length byte: three characters count
  long_top[6] = 'x';
  long_top[7] = 'y';
  const Case cases[] = {
      {ThreeBorders().substr(0, 74), "borders.dat is damaged.",
       "Only its first 2 whole borders are used.", Ext(scan::kPgUp) + "\r", 2, "B"},
      {kPlainImage + long_top, "borders.dat is damaged.",
       "Only its first 2 whole borders are used.", Ext(scan::kPgUp) + "\r", 2, "-xy"},
  };
  for (const Case& c : cases) {
    WriteWholeFile("borders.dat", c.file);
    console.shown.clear();
    BorderRecord border = Sentinel();
    EXPECT_EQ(Select(" " + c.keys, border), c.number);
    EXPECT_EQ(border.Top, c.top);
    ASSERT_FALSE(console.shown.empty());
    EXPECT_NE(KeyWatchConsole::Text(console.shown[0], 11).find(c.what), std::string::npos)
        << KeyWatchConsole::Text(console.shown[0], 11);
    EXPECT_NE(KeyWatchConsole::Text(console.shown[0], 12).find(c.why), std::string::npos)
        << KeyWatchConsole::Text(console.shown[0], 12);
    EXPECT_EQ(ReadWholeFile("borders.dat"), c.file);  // reading never mends the file
  }

  // A file that cannot be read at all (here a directory of that name) is named too, and only
  // "No border." is offered.
  fs::remove("borders.dat");
  fs::create_directory("BORDERS.DAT");
  console.shown.clear();
  BorderRecord border = Sentinel();
  EXPECT_EQ(Select(" " + Ext(scan::kPgUp) + "\r", border), 0);
  EXPECT_NE(KeyWatchConsole::Text(console.shown[0], 11).find("Cannot read BORDERS.DAT"),
            std::string::npos);
  EXPECT_EQ(Sample(console.shown[1]), NoBorderSample());
}

}  // namespace
}  // namespace harbelin
