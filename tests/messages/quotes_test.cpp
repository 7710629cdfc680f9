#include "messages/quotes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "messages/borders.h"
#include "messages_fixture.h"
#include "platform/console/console.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

// Two borders on file. Border 2 frames a quote with UL "<<<", T "~", LL "<<<", B "_" and the
// prefix (its LeftSide) "<< "; border 1 is never used here.
const std::string kBorderFile = kUsualBorder +
                                "\x03<<<"
                                "\x01~\x00\x00"
                                "\x03>>>"
                                "\x03 >>"
                                "\x03>>>"
                                "\x01_\x00\x00"
                                "\x03<<<"
                                "\x03<< "s;

class SendQuoteTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    WriteWholeFile("BORDERS.DAT", kBorderFile);
  }
  // Writes the quote file and sends it from the Quotes menu; returns what the board received.
  std::string SendLines(const std::string& file, uint8_t border, const std::string& extra = "") {
    WriteWholeFile("quote.qqq", file);
    Config().QuoteBorders = border;
    console.Type("s" + extra);
    QuoteMenu();
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(WindowDepth(), 0);
    return Received();
  }
};

TEST_F(SendQuoteTest, ALineBehindThePrefixAndTheFileGoesAfterwards) {
  // A screen row holding Hello is the file line "Hello " (the dump adds a blank): it is sent
  // behind the prefix ">  " that the menu sets, with CR.
  EXPECT_EQ(SendLines("Hello \r\n", 0), ">  Hello \r");
  EXPECT_FALSE(fs::exists("quote.qqq"));
  // A second send finds no quote and does nothing.
  console.Type("s");
  QuoteMenu();
  EXPECT_EQ(Received(), "");
}

TEST_F(SendQuoteTest, LongLinesAreBrokenAtTheLastBlankAndTheRestIsCarried) {
  const std::string line = std::string(60, 'a') + " " + std::string(10, 'b') + " " +
                           std::string(7, 'c') + " ";  // 80 characters
  // The first line behind the prefix is 83 characters: the last blank at or before character
  // 70 is character 64 (after the a's), so the first 63 are sent. The rest, characters 65 to
  // 82 (the b's, a blank, the c's; the dump's blank at 83 is dropped), behind the prefix and
  // followed by one blank, goes in front of the next line, which then is 27 characters: sent.
  EXPECT_EQ(SendLines(line + "\r\nnext \r\n", 0), ">  " + std::string(60, 'a') + "\r" + ">  " +
                                                      std::string(10, 'b') + " " +
                                                      std::string(7, 'c') + " next \r");
  // When that line is the last, its rest is sent as one more line.
  EXPECT_EQ(SendLines(line + "\r\n", 0), ">  " + std::string(60, 'a') + "\r" + ">  " +
                                             std::string(10, 'b') + " " + std::string(7, 'c') +
                                             " \r");
}

TEST_F(SendQuoteTest, AWordLongerThanTheLineIsBrokenAtCharacter70) {
  // 75 x and the dump's blank: behind the prefix 79 characters with no blank after the prefix,
  // so the break comes before character 70: the prefix and 66 x are sent, and the rest,
  // characters 70 to 78 (9 x), follows behind the prefix with one blank.
  EXPECT_EQ(SendLines(std::string(75, 'x') + " \r\n", 0),
            ">  " + std::string(66, 'x') + "\r" + ">  " + std::string(9, 'x') + " \r");
}

TEST_F(SendQuoteTest, ALineOfExactly70CharactersIsBroken) {
  // 40 a, a blank, 25 b and the dump's blank: 70 characters behind the prefix, not shorter than
  // 70, so it is broken at its last blank, character 70: the 69 before it are sent, and the
  // prefix and one blank go in front of the next line. One b less, 69, goes whole.
  const std::string words = std::string(40, 'a') + " " + std::string(25, 'b');
  EXPECT_EQ(SendLines(words + " \r\nnext \r\n", 0), ">  " + words + "\r>   next \r");
  EXPECT_EQ(SendLines(words.substr(1) + " \r\nnext \r\n", 0),
            ">  " + words.substr(1) + " \r>  next \r");
}

TEST_F(SendQuoteTest, RulersDoNotPileUpAndNothingIsLost) {
  // Three rows of 80 dashes and a short one. Row 1 (84 characters behind the prefix, no blank)
  // is broken before character 70: prefix and 66 dashes; 14 dashes are carried, with a blank.
  // Row 2 behind them is 99 characters: its last blank at or before 70 is the carried one at
  // 18, so the carried 14 dashes go out, and the rest (80 dashes, 84 behind the prefix) is
  // still too long: it is broken again at once like row 1. Row 3 goes the same way, and the
  // short row follows the last 14 dashes. 3 x 80 dashes reach the board.
  const std::string ruler = std::string(80, '-') + " \r\n";
  const std::string full = ">  " + std::string(66, '-') + "\r";
  const std::string carried = ">  " + std::string(14, '-');
  EXPECT_EQ(SendLines(ruler + ruler + ruler + "end \r\n", 0),
            full + carried + "\r" + full + carried + "\r" + full + carried + " end \r");
}

TEST_F(SendQuoteTest, TheQuoteBorderFramesItAndGivesThePrefix) {
  // Title edge: UL, T x3, "Harbelin Quote", T x47 (67 characters); each line behind border 2's
  // LeftSide; bottom edge: LL, B x64. Border 2 is then the current border.
  EXPECT_EQ(SendLines("Hello \r\n", 2), "<<<~~~Harbelin Quote" + std::string(47, '~') + "\r" +
                                            "<< Hello \r" + "<<<" + std::string(64, '_') + "\r");
  EXPECT_EQ(CurrentBorder.LeftSide, "<< ");
  // An empty quote (From 5, To 3) sends only the two edges with a border, nothing without.
  EXPECT_EQ(SendLines("", 2), "<<<~~~Harbelin Quote" + std::string(47, '~') + "\r" + "<<<" +
                                  std::string(64, '_') + "\r");
  EXPECT_EQ(SendLines("", 0), "");
  EXPECT_FALSE(fs::exists("quote.qqq"));
}

TEST_F(SendQuoteTest, WhatCannotBeSentIsSaidAndTheQuoteIsKept) {
  struct Case {
    uint8_t border;
    std::string what;
  };
  const Case cases[] = {
      {5, "Border 5 is not in BORDERS.DAT"},
      {1, "Cannot read BORDERS.DAT"},  // after the file is gone
  };
  for (const Case& c : cases) {
    if (c.border == 1) fs::remove("BORDERS.DAT");
    console.shown.clear();
    EXPECT_EQ(SendLines("Hello \r\n", c.border, " "), "");
    EXPECT_NE(KeyWatchConsole::Text(console.shown.back(), 11).find(c.what), std::string::npos)
        << KeyWatchConsole::Text(console.shown.back(), 11);
    EXPECT_EQ(ReadWholeFile("quote.qqq"), "Hello \r\n");
  }

  // Off-line.
  board->Drop();
  ASSERT_TRUE(WaitUntil([] { return !com_carrier(); }));
  console.shown.clear();
  console.Type("s ");
  QuoteMenu();
  EXPECT_NE(
      KeyWatchConsole::Text(console.shown.back(), 11).find("No quote is sent while off-line."),
      std::string::npos);
  EXPECT_EQ(com_tx_count(), 0);
  EXPECT_EQ(ReadWholeFile("quote.qqq"), "Hello \r\n");
}

class GetQuoteTest : public MessagesTest {
 protected:
  void SetUp() override {
    MessagesTest::SetUp();
    for (int row = 1; row <= 24; ++row) {
      WriteAt(1, row, 0x07, "row " + std::to_string(row) + " text   ");
    }
    before_ = console.screen();
  }
  void Get(const std::string& keys) {
    console.Type("g" + keys);
    QuoteMenu();
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(WindowDepth(), 0);
  }
  Screen before_;
};

TEST_F(GetQuoteTest, TheRowsChosenBecomeTheQuoteFile) {
  WriteWholeFile("QUOTE.QQQ", "an earlier quote\r\n");
  Get("3\r"
      "5\r");
  EXPECT_EQ(ReadWholeFile("QUOTE.QQQ"), "row 3 text \r\nrow 4 text \r\nrow 5 text \r\n");
  // The row numbers down the left edge in 0x17, the question box white on red.
  const Screen& from = console.shown[1];
  EXPECT_EQ(KeyWatchConsole::Text(from, 1, 1, 3), " 1:");
  EXPECT_EQ(KeyWatchConsole::Text(from, 9, 1, 3), " 9:");
  EXPECT_EQ(KeyWatchConsole::Text(from, 24, 1, 3), "24:");
  EXPECT_EQ(from.Get(1, 10).attr, 0x17);
  EXPECT_EQ(KeyWatchConsole::Text(from, 3, 56, 68), "  From line: ");
  EXPECT_EQ(from.Get(56, 3).attr, 0x47);
  EXPECT_EQ(from.Get(55, 2).ch, 0xD6);
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[3], 3, 56, 74),
            "  To line: " + std::string(8, ' '));
  // Both windows are gone and the terminal screen is as it was.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Text(row), KeyWatchConsole::Text(before_, row));
}

TEST_F(GetQuoteTest, TheLastTerminalRowMayBeQuoted) {
  Get("24\r"
      "24\r");
  EXPECT_EQ(ReadWholeFile("Quote.qqq"), "row 24 text \r\n");
}

TEST_F(GetQuoteTest, FromAfterToGivesAnEmptyFile) {
  Get("5\r"
      "3\r");
  EXPECT_TRUE(fs::exists("Quote.qqq"));
  EXPECT_EQ(ReadWholeFile("Quote.qqq"), "");
}

TEST_F(GetQuoteTest, OnlyRowNumbersAreTakenAndEscLeavesTheQuoteAsItWas) {
  // Not a number, 0, 25 and nothing are asked again, each with the bell; Backspace rubs out.
  Get("x\r"
      "0\r"
      "25\r"
      "\r"
      "1\b2\r"
      "2\r");
  EXPECT_EQ(ReadWholeFile("Quote.qqq"), "row 2 text \r\n");
  EXPECT_EQ(console.screen().TakeBells(), 4);

  Get("\x1b");
  Get("4\r\x1b");
  EXPECT_EQ(ReadWholeFile("Quote.qqq"), "row 2 text \r\n");
}

TEST_F(GetQuoteTest, AQuoteFileThatCannotBeWrittenIsNamedInABox) {
  fs::create_directory("Quote.qqq");
  Get("1\r"
      "2\r"
      " ");
  EXPECT_NE(KeyWatchConsole::Text(console.shown.back(), 11).find("Cannot write Quote.qqq"),
            std::string::npos);
}

TEST_F(GetQuoteTest, TheMenuSetsThePrefixAndChoosesTheBorder) {
  WriteWholeFile("BORDERS.DAT", kBorderFile);
  CurrentBorder.LeftSide = "|  ";
  console.Type("\x1b");
  QuoteMenu();
  EXPECT_EQ(CurrentBorder.LeftSide, ">  ");
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 7, 20, 29), "\xD6[Quotes]\xC4");
  EXPECT_EQ(KeyWatchConsole::Text(console.shown[0], 10, 21, 33), "Choose Border");

  console.Type("c" + Ext(scan::kPgUp) + "\r");
  QuoteMenu();
  EXPECT_EQ(Config().QuoteBorders, 2);
  EXPECT_EQ(CurrentBorder.LeftSide, "<< ");
  EXPECT_EQ(console.PendingKeys(), 0u);
}

}  // namespace
}  // namespace harbelin
