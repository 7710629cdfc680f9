// The directory screen against the in-memory console: its layout at 25 and 50 lines, moving the
// bar, the marks, loading another file, and dialling through the fake modem.
#include "dialing/directory_screen.h"

#include "dialing/dialing_fixture.h"
#include "session/call_booking.h"
#include "support/golden_screen.h"
#include "ui/text_helpers.h"

namespace harbelin {
namespace {

const std::string kUp = ExtKey(scan::kUp), kDown = ExtKey(scan::kDown), kPgUp = ExtKey(scan::kPgUp),
                  kPgDn = ExtKey(scan::kPgDn), kHome = ExtKey(scan::kHome),
                  kEnd = ExtKey(scan::kEnd), kF1 = ExtKey(scan::kF1);
const std::string kConnect = "\r\nCONNECT 2400\r\n", kBusy = "\r\nBUSY\r\n";

class DirectoryScreenTest : public DialingTest {
 protected:
  void TallScreen(bool tall = true) {
    console_.SetVideoMode(tall);
    Window(1, 1, 80, tall ? 49 : 24);
  }
  // The entry number shown on a row (0 when the row shows none).
  static int NumberOn(const Screen& screen, int row) {
    return std::atoi(RowOf(screen, row).substr(3, 4).c_str());
  }
  // The entry number under the bar.
  int BarOn(const Screen& screen) const {
    for (int row = 5; row < 5 + View().RowsPerPage; ++row) {
      if (screen.Get(4, row).attr == Config().HiliteColor) return NumberOn(screen, row);
    }
    return 0;
  }
};

TEST_F(DirectoryScreenTest, LayoutAtBothSizes) {
  Config().HiliteColor = 0x4E;
  for (bool tall : {false, true}) {
    SCOPED_TRACE(tall ? "50 lines" : "25 lines");
    TallScreen(tall);
    const int r = tall ? 20 : 10;
    const Screen& screen = Run("");
    EXPECT_EQ(View().RowsPerPage, r);
    EXPECT_TRUE(MatchesGolden(
        screen, tall ? "dialing/golden/directory-50.txt" : "dialing/golden/directory-25.txt"));
    // The bar on entry 1 over columns 4 to 75, the other rows plain; the lower frame white.
    EXPECT_EQ(screen.Get(3, 5).attr, 0x1F);
    EXPECT_EQ(screen.Get(4, 5).attr, 0x4E);
    EXPECT_EQ(screen.Get(75, 5).attr, 0x4E);
    EXPECT_EQ(screen.Get(76, 5).attr, 0x1F);
    EXPECT_EQ(screen.Get(4, 6).attr, 0x1F);
    EXPECT_EQ(screen.Get(1, r + 6).attr, 0x0F);
  }
}

TEST_F(DirectoryScreenTest, EntryHundredAndTheOtherInfoView) {
  std::vector<DialEntry> entries(100, EmptyEntry());
  DialEntry& last = entries[99];
  last = Board("A board with a long name of 30", "555-0100");
  last.Password = "secret";
  last.TimesOn = 7;
  last.TotalTime = Real48FromSeconds(3721);
  last.SaveMacro = "hi";
  last.Script = "LOGON";
  PutDirectory(entries);
  Config().MarkedColor = 0x2F;
  // End puts the bar on entry 100; Space marks it; Up leaves it marked, not highlighted. Its
  // number takes the leading blank: the mark stands in column 8 and the name from column 10 as
  // every other entry's, the number ends in column 54.
  const std::string row = RowOf(Run(kEnd + " " + kUp), 14);
  EXPECT_EQ(row.substr(3, 51), "100.\x10 " + last.Name.str() + std::string(7, ' ') + "555-0100");
  EXPECT_EQ(AtKey().Get(4, 14).attr, 0x2F);
  EXPECT_EQ(AtKey().Get(7, 14).ch, '.');
  EXPECT_EQ(AtKey().Get(8, 14).ch, 0x10);
  EXPECT_EQ(AtKey().Get(8, 13).ch, ' ');  // entry 99, unmarked

  const Screen& other = Run(kEnd + " O");
  EXPECT_EQ(RowOf(other, 3).substr(9, 65),
            "Password   Tot. Calls    Time on Save Macro     Script           ");
  EXPECT_EQ(RowOf(other, 14).substr(3, 60), "100.\x10 " + PadRight("secret", 15, " ") + "   " +
                                                "  7   " + " 1:02:01" + "   " +
                                                PadRight("hi", 10, " ") + "   LOGON ");
  EXPECT_EQ(RowOf(other, 13).substr(3, 27), " 99.  " + PadRight("None.", 15, " ") + "     0");
  // The view lasts into the next opening; O goes back.
  EXPECT_EQ(RowOf(Run(""), 3).substr(9, 8), "Password");
  EXPECT_EQ(RowOf(Run("O"), 3).substr(9, 8), "Name    ");
}

TEST_F(DirectoryScreenTest, DigitJumps) {
  struct Case {
    bool tall;
    std::string digits;
    std::vector<int> entries;  // under the bar after each digit
  };
  const Case cases[] = {
      {true, "315", {3, 31, 15}},
      {false, "42", {4, 42}},
      {false, "0", {1}},            // nothing moves, the buffer empties
      {false, "500", {5, 50, 50}},  // "00" is no entry
      {false, "10", {1, 10}},
      {false, "9999", {9, 99, 99, 99}},  // entry 100 cannot be reached with digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    TallScreen(c.tall);
    Run(c.digits);
    std::vector<int> seen;
    // Each key's screen shows where the key before it put the bar.
    for (size_t i = 1; i < console_.at_key.size(); ++i) seen.push_back(BarOn(console_.at_key[i]));
    EXPECT_EQ(seen, c.entries);
  }
}

TEST_F(DirectoryScreenTest, MovingThroughThePagesWrapsAtBothEnds) {
  struct Step {
    std::string key;
    int first_on_page, bar;  // entry numbers
  };
  const Step steps[] = {
      {kUp, 91, 100},  {kDown, 1, 1},   {kDown, 1, 2},   {kPgUp, 91, 92},
      {kPgDn, 1, 2},   {kPgDn, 11, 12}, {kEnd, 91, 100}, {kPgDn, 1, 10},
      {kDown, 11, 11}, {kUp, 1, 10},    {kHome, 1, 1},
  };
  std::string keys;
  for (const Step& s : steps) keys += s.key;
  Run(keys);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Screen& screen = console_.at_key[2 * (i + 1)];  // an extended key is read as two
    EXPECT_EQ(NumberOn(screen, 5), steps[i].first_on_page);
    EXPECT_EQ(BarOn(screen), steps[i].bar);
  }
}

TEST_F(DirectoryScreenTest, MarksKeepTheirOrder) {
  Run(Go(7) + " " + Go(3) + " " + Go(9) + " ");
  EXPECT_EQ(Marks(), (std::vector<int>{6, 2, 8}));
  Run(Go(7) + " " + Go(3) + " " + Go(9) + " " + Go(7) + " ");  // unmarking the first
  EXPECT_EQ(Marks(), (std::vector<int>{2, 8}));
  EXPECT_EQ(View().MarkedList[2], kEmptyMark);
  Run(Go(7) + " " + Go(3) + " U" + Go(5) + " ");  // after U the next mark is slot 1
  EXPECT_EQ(Marks(), (std::vector<int>{4}));

  // A 26th mark is refused with a message; the list is not overrun.
  std::string keys;
  for (int k = 1; k <= 26; ++k) keys += Go(k) + " ";
  std::string message;
  console_.on_delay = [&](int) { message = console_.RowText(13); };
  const Screen& screen = Run(keys);
  EXPECT_EQ(View().MarkedCount, 25);
  EXPECT_EQ(Marks().back(), 24);
  EXPECT_FALSE(View().IsMarked(25));
  EXPECT_NE(message.find("Only 25 entries can be marked."), std::string::npos) << message;
  EXPECT_EQ(RowOf(screen, 10).substr(3, 6), " 26.  ");  // no mark sign
}

TEST_F(DirectoryScreenTest, EnterDialsTheMarkedEntriesInTheirOrderAndThenTheHighlightedOne) {
  Config().RedialPause = 0;
  modem_->answers = {kBusy, kBusy, kConnect};
  console_.Type(Go(7) + " " + Go(3) + " " + Go(9) + "\r");
  EXPECT_TRUE(RunDialingDirectory());
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-7", "ATDT555-3", "ATDT555-9"}));
  EXPECT_EQ(CurrentRecord, 8);
  EXPECT_EQ(CurrentEntry.Name, "Board 9");
  EXPECT_EQ(Record(8).TimesOn, 1);
  EXPECT_EQ(Record(8).LastOn, "05/07/93");
  EXPECT_EQ(Marks(), (std::vector<int>{6, 2}));  // the board that answered is unmarked
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(DirectoryScreenTest, EnterOnAnEntryWithoutANumberMarksItAndDialsNothing) {
  Run(Go(3) + " " + Go(50) + "\r");
  EXPECT_EQ(Marks(), (std::vector<int>{2, 49}));
  EXPECT_TRUE(modem_->dials.empty());
  EXPECT_EQ(Sent(), "");
}

TEST_F(DirectoryScreenTest, CallWaitingIsAskedAndItsCodeSentOnEveryAttempt) {
  Config().CallWaiting = true;
  Config().RedialPause = 0;
  // Esc at the question dials nothing.
  Run(Go(2) + "\r" + kEsc);
  EXPECT_EQ(RowOf(console_.at_key[console_.at_key.size() - 2], 22).substr(33, 28),
            "Disable call waiting (N/y)? ");
  EXPECT_TRUE(modem_->dials.empty());

  // Y: the code goes after the dial string on each attempt, also for a manual dial later.
  modem_->answers = {kBusy, "", ""};
  modem_->on_dial = [&](size_t dials) {
    // Esc ends the run; after U, M dials by hand (with entries marked it would dial them).
    if (dials == 2) console_.Type(kEsc + "UM5551234\r");
    if (dials == 3) console_.Type(kEsc + kEsc);
  };
  console_.Type(Go(2) + "\ry");
  EXPECT_FALSE(RunDialingDirectory());
  EXPECT_TRUE(View().DisableCallWaiting);
  EXPECT_EQ(modem_->dials,
            (std::vector<std::string>{"ATDT*70555-2", "ATDT*70555-2", "ATDT*705551234"}));
}

// While on line with entry 1, directory actions that dial nothing leave the board on line as
// it is: its password, name and macro still go to it, and its time still to its record.
TEST_F(DirectoryScreenTest, WhatDialsNothingLeavesTheBoardOnLineCurrent) {
  Config().CallWaiting = true;
  std::vector<DialEntry> entries = Boards(2);
  entries[0].Password = "alpha";
  entries[1].Password = "bravo";
  PutDirectory(entries);
  CurrentEntry = entries[0];
  HoldBoardRecord(0, entries[0]);
  modem_->carrier = true;
  uart_->Pump();
  const std::string cases[] = {
      Go(2) + "\r" + kEsc,  // Esc at "Disable call waiting (N/y)?"
      Go(2) + "\r ",        // a blank there
      "M\r",                // a manual dial of nothing
      Go(20) + "\r",        // an entry without a number
      "",                   // Esc alone
  };
  for (const std::string& keys : cases) {
    SCOPED_TRACE(keys);
    Run(keys);
    EXPECT_EQ(CurrentEntry.Name, "Board 1");
    EXPECT_EQ(CurrentEntry.Password, "alpha");
    EXPECT_EQ(CurrentRecord, 0);
    EXPECT_EQ(Sent(), "");
  }
}

// Enter while the carrier is up asks first; only Y hangs up (the call is booked) and dials.
TEST_F(DirectoryScreenTest, EnterWhileOnLineAsksToHangUpFirst) {
  com_raise_dtr();
  console_.pump = [this] {
    uart_->Pump();
    if (!modem_->dtr) modem_->carrier = false;  // the modem hangs up when DTR drops
    uart_->Pump();
  };
  const DialEntry board = Record(0);
  CurrentEntry = board;
  HoldBoardRecord(0, board);
  // The status line's looks: no carrier, then the call's.
  BookEndedCall(false);
  modem_->carrier = true;
  uart_->Pump();
  BookEndedCall(true);
  ResetTickCount();
  for (const std::string& no : {"n"s, kEsc, "N"s}) {
    SCOPED_TRACE(no);
    Run(Go(2) + "\r" + no);
    const Screen& asked = AtKey(3);  // as the answer was read
    EXPECT_NE(RowOf(asked, 13).find("Hang up first? (Y/n)"), std::string::npos);
    EXPECT_EQ(asked.Get(30, 13).attr, Config().DialogColor);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(CurrentEntry.Name, "Board 1");
    EXPECT_EQ(CurrentRecord, 0);
  }

  console_.Advance(65'000);
  modem_->answers = {kConnect};
  console_.Type(Go(2) + "\ry");
  EXPECT_TRUE(RunDialingDirectory());
  const std::string sent = Sent();
  EXPECT_EQ(sent.substr(0, 3), "+++");
  EXPECT_TRUE(sent.ends_with("ATDT555-2\r")) << sent;
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-2"}));
  EXPECT_EQ(Real48Seconds(Record(0).TotalTime), 65u);  // the call hung up was booked
  EXPECT_NE(ReadWholeFile("harbelin.log").find("Disconnected, elapsed time  0:01:05"),
            std::string::npos);
  EXPECT_EQ(CurrentEntry.Name, "Board 2");
  EXPECT_EQ(CurrentRecord, 1);
}

// A line whose carrier never drops (a three-wire cable, a tcp: line) shows no call of its own:
// the first dial goes without a question, and only the call the dialer made is asked about.
TEST_F(DirectoryScreenTest, OnALineWhoseCarrierNeverDropsTheDialersOwnCallIsAskedAbout) {
  modem_->carrier = true;
  uart_->Pump();
  BookEndedCall(true);
  modem_->answers = {kConnect};
  console_.Type("\r");
  EXPECT_TRUE(RunDialingDirectory());
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-1"}));
  Run(Go(2) + "\rn");
  EXPECT_NE(RowOf(AtKey(3), 13).find("Hang up first? (Y/n)"), std::string::npos);
  EXPECT_EQ(modem_->dials.size(), 1u);
}

TEST_F(DirectoryScreenTest, AManualDialIsNoEntry) {
  Config().SoundOn = true;
  CurrentEntry = Board("Last board", "555-9");
  CurrentEntry.Password = "secret";
  CurrentEntry.Script = "LOGON";
  CurrentEntry.SaveMacro = "hi";
  CurrentEntry.DataBits = 7;
  CurrentEntry.Parity = 'E';
  Config().Baud = 9600;
  const std::string before = ReadWholeFile("harbelin.dir");
  modem_->answers = {"\r\nCONNECT 1200\r\n"};
  console_.Type("M5551234\r");
  EXPECT_TRUE(RunDialingDirectory());
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT5551234"}));
  EXPECT_EQ(CurrentEntry.Name, "MANUAL DIAL");
  EXPECT_EQ(CurrentEntry.Number, "5551234");
  EXPECT_EQ(CurrentEntry.Baud, 9600);
  // Nothing of the last board goes to the new system; its line format stays.
  EXPECT_EQ(CurrentEntry.Password, "None.");
  EXPECT_EQ(CurrentEntry.Script, "");
  EXPECT_EQ(CurrentEntry.SaveMacro, "");
  EXPECT_EQ(CurrentEntry.DataBits, 7);
  EXPECT_EQ(CurrentEntry.Parity, 'E');
  EXPECT_EQ(CurrentRecord, kNoRecord);
  EXPECT_EQ(ReadWholeFile("harbelin.dir"), before);
  // The chime: five cycles of two tones, then silence.
  EXPECT_EQ(console_.tones,
            (std::vector<unsigned>{500, 1000, 500, 1000, 500, 1000, 500, 1000, 500, 1000, 0}));
}

TEST_F(DirectoryScreenTest, LoadingAnotherDirectory) {
  std::vector<DialEntry> others = Boards(3);
  others[0].Name = "Other board";
  PutDirectory(others, "other.dir");
  WriteWholeFile("short.dir", ReadWholeFile("other.dir").substr(0, 5500));
  // A file that cannot be read whole, or is not there, is reported and changes nothing.
  for (const std::string name : {"short", "nothere"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> shown;
    const Screen& screen = Run(Go(2) + " L" + name + "\r ");
    for (const Screen& s : console_.at_key) shown.push_back(RowOf(s, 11));
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [&](const std::string& row) {
                             return row.find("Cannot read the dialing directory " + name +
                                             ".dir") != std::string::npos;
                           }),
              shown.end());
    EXPECT_EQ(DirectoryFileName, "harbelin.DIR");
    EXPECT_EQ(RowOf(screen, 5).substr(9, 7), "Board 1");
    EXPECT_EQ(Marks(), (std::vector<int>{1}));
  }
  // Nothing typed loads nothing.
  Run("L\r");
  EXPECT_EQ(DirectoryFileName, "harbelin.DIR");

  // A good one replaces the table, clears the marks and stays in force.
  const Screen& loaded = Run(Go(2) + " Lother\r");
  EXPECT_EQ(DirectoryFileName, "other.dir");
  EXPECT_EQ(RowOf(loaded, 5).substr(9, 11), "Other board");
  EXPECT_EQ(RowOf(loaded, 1).substr(49, 14), "[other.dir   ]");
  EXPECT_TRUE(Marks().empty());
  EXPECT_EQ(RowOf(Run(""), 5).substr(9, 11), "Other board");
}

TEST_F(DirectoryScreenTest, ADirectoryThatCannotBeReadIsReportedAndTheScreenStaysShut) {
  WriteWholeFile("harbelin.dir", "too short");
  console_.Type(" ");
  EXPECT_FALSE(RunDialingDirectory());
  ASSERT_EQ(console_.at_key.size(), 1u);
  EXPECT_NE(RowOf(AtKey(), 11).find("Cannot read the dialing directory harbelin.DIR"),
            std::string::npos);
  EXPECT_EQ(RowOf(AtKey(), 1), std::string(80, ' '));  // no directory drawn
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(DirectoryTable(), nullptr);
}

TEST_F(DirectoryScreenTest, APageFromAnEarlierOpeningAtTenRowsIsNotDrawnAtTwenty) {
  Run(kEnd);  // leaves the last page of ten rows, page 9, in force
  TallScreen();
  const Screen& screen = Run("");
  EXPECT_EQ(NumberOn(screen, 5), 1);
  EXPECT_EQ(NumberOn(screen, 24), 20);
}

TEST_F(DirectoryScreenTest, HelpTakesAnExtendedKeyWhole) {
  // Down (scan code 80, a 'P') closes the help: it must not print the directory.
  const Screen& screen = Run(kF1 + kDown);
  const Screen& help = console_.at_key[2];
  EXPECT_EQ(RowOf(help, 2).substr(1, 45), "               --- Dialing Directory Help ---");
  EXPECT_EQ(RowOf(help, 10).substr(1, 68),
            " \"M\"     - Manual dial.  It will ask you for a number, which it will");
  EXPECT_EQ(RowOf(help, 24).substr(1, 15), " the directory.");
  EXPECT_EQ(help.Get(1, 1).ch, 0xD6);
  EXPECT_EQ(help.Get(2, 2).attr, 0x1F);
  EXPECT_EQ(RowOf(screen, 3).substr(9, 4), "Name");  // the directory is back
  EXPECT_FALSE(FileExists("harbelin.prn"));
  EXPECT_EQ(ExplodeDelay, 0);
}

}  // namespace
}  // namespace harbelin
