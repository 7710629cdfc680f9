// The status line's cells, the booking of a call that has ended, and the alarm.
#include "core/status_line.h"

#include "core/terminal_fixture.h"
#include "dialing/dialing_commands.h"
#include "session/call_log.h"
#include "ui/text_helpers.h"

namespace harbelin {
namespace {

class StatusLineTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    console_.SetTime(DateTime{1993, 5, 7, 9, 5, 3});
    Config().StatusLine = true;
    Config().KeepLog = true;
    Config().LocalEcho = true;
    ResetTickCount();
  }
  // A directory whose record 0 is the board on line.
  void DialedBoard(const char* name) {
    DirectoryFileName = "harbelin.DIR";
    CheckDefaultDirectory();
    DialEntry board = EmptyEntry();
    board.Name = name;
    board.Number = "555-1234";
    board.TotalTime = Real48FromSeconds(100);
    ASSERT_TRUE(WriteDirectoryRecord(0, board).ok());
    CurrentEntry = board;
    HoldBoardRecord(0, board);
  }
  DialEntry Record(uint8_t position) {
    std::array<uint8_t, kDialEntrySize> image{};
    EXPECT_TRUE(ReadRecords(DirectoryFileName.view(), kDialEntrySize, position, image).ok());
    return DecodeDialEntry(image);
  }
};

TEST_F(StatusLineTest, Layout) {
  line_->carrier = true;
  uart_->Pump();
  UpdateStatusLine();
  EXPECT_EQ(
      console_.RowText(25),
      " Harbelin \xB3 On-Line  \xB3  2400 \xB3  F1 - Help  \xB3LEPASCF     \xB3  0:00:00 \xB3 "
      " 9:05:03 \xB3 ");
  EXPECT_EQ(At(1, 25).attr, 0x1F);
  EXPECT_EQ(At(32, 25).attr, 0x3F);
  EXPECT_EQ(At(45, 25).attr, 0x10);  // L off: black on the status background
  EXPECT_EQ(At(46, 25).attr, 0x1F);  // E on
  EXPECT_EQ(At(51, 25).attr, 0x1F);  // F on (KeepLog)
  EXPECT_EQ(TheTerminal.PassCount, 0);
  line_->carrier = false;
  uart_->Pump();
  UpdateStatusLine();  // the carrier has just gone: the last duration stays
  EXPECT_EQ(console_.RowText(25).substr(12, 9), "Off-Line ");
  EXPECT_EQ(console_.RowText(25).substr(56, 10), "\xB3  0:00:00");
  UpdateStatusLine();  // and is cleared at the next refresh
  EXPECT_EQ(console_.RowText(25).substr(56, 11), std::string(11, ' '));
}

// A command that clears or resizes the screen under the status line has it drawn again at once.
TEST_F(StatusLineTest, ComesBackAtOnceAfterTheScreenSwitchesTo50Lines) {
  console_.Extended(47);  // Alt-V
  Run();
  ASSERT_EQ(Scr().Rows(), 50);
  EXPECT_EQ(console_.RowText(50).substr(0, 12), " Harbelin \xB3 ");
}

// Off, in 50-line mode, the status line is drawn nowhere: its row stays blank after the switch
// and below the board's text, which scrolls in the 49 rows above it.
TEST_F(StatusLineTest, OffIn50LineModeItsRowStaysBlank) {
  Config().StatusLine = false;
  console_.Extended(47);  // Alt-V
  Run();
  ASSERT_EQ(Scr().Rows(), 50);
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\r\n";
  Receive(text + "bottom");
  for (int pass = 0; pass < 50; ++pass) TerminalPass();
  EXPECT_EQ(console_.RowText(50), std::string(80, ' '));
  EXPECT_EQ(console_.RowText(49).substr(0, 6), "bottom");
  EXPECT_EQ(console_.RowText(48).substr(0, 8), "line 60 ");
}

TEST_F(StatusLineTest, ACallThatEndsIsLoggedAndItsTimeAddedOnce) {
  DialedBoard("Board One");
  line_->carrier = true;
  uart_->Pump();
  UpdateStatusLine();
  // The entry is edited while on line; the edit stays and the time is added to the record.
  DialEntry edited = Record(0);
  edited.Password = "changed";
  edited.TimesOn = 7;
  ASSERT_TRUE(WriteDirectoryRecord(0, edited).ok());
  console_.Advance(65'000);
  line_->carrier = false;
  uart_->Pump();
  UpdateStatusLine();
  UpdateStatusLine();
  EXPECT_EQ(ReadWholeFile("harbelin.log"),
            "05/07/93  9:06:08:  Disconnected, elapsed time  0:01:05\r\n");
  EXPECT_EQ(Real48Seconds(Record(0).TotalTime), 165u);
  EXPECT_EQ(Record(0).Password, "changed");
  EXPECT_EQ(Record(0).TimesOn, 7);
  EXPECT_EQ(CurrentRecord, kNoRecord);
}

// Long enough that a clock off by a hundredth would show: exactly 1800 seconds booked.
TEST_F(StatusLineTest, AThirtyMinuteCallBooksExactly1800Seconds) {
  DialedBoard("Board One");
  line_->carrier = true;
  uart_->Pump();
  UpdateStatusLine();
  console_.Advance(30 * 60 * 1000);
  line_->carrier = false;
  uart_->Pump();
  UpdateStatusLine();
  EXPECT_EQ(ReadWholeFile("harbelin.log"),
            "05/07/93  9:35:03:  Disconnected, elapsed time  0:30:00\r\n");
  EXPECT_EQ(Real48Seconds(Record(0).TotalTime), 1900u);
}

// With the status line off the terminal loop still books the call, and draws nothing: not
// even on row 25, which the window leaves free here, as after setup turned the line off.
TEST_F(StatusLineTest, WithTheStatusLineOffACallThatEndsIsStillBooked) {
  Config().StatusLine = false;
  DialedBoard("Board One");
  line_->carrier = true;
  uart_->Pump();
  TheTerminal.PassCount = 39;
  TerminalPass();
  ResetTickCount();
  console_.Advance(65'000);
  line_->carrier = false;
  uart_->Pump();
  TheTerminal.PassCount = 39;
  TerminalPass();
  EXPECT_EQ(ReadWholeFile("harbelin.log"),
            "05/07/93  9:06:09:  Disconnected, elapsed time  0:01:05\r\n");
  EXPECT_EQ(Real48Seconds(Record(0).TotalTime), 165u);
  EXPECT_EQ(CurrentRecord, kNoRecord);
  EXPECT_EQ(console_.RowText(25), std::string(80, ' '));
}

// Idle with the status line off, the loop sleeps without a time limit; a carrier that goes
// meanwhile ends the sleep, and the call is booked as it ends, not when a key next comes.
TEST_F(StatusLineTest, WithTheStatusLineOffACallThatEndsWhileIdleIsBookedAtOnce) {
  Config().StatusLine = false;
  console_.idle_wait_ms = 3600 * 1000;  // stands for no limit
  DialedBoard("Board One");
  line_->carrier = true;
  uart_->Pump();
  int waits = 0;
  console_.on_wait = [&] {
    if (++waits > 1) return;
    console_.Advance(65'000);
    line_->carrier = false;
    uart_->Pump();
  };
  TheTerminal.PassCount = 39;
  TerminalPass();  // notes the call, and sleeps until its carrier goes
  TerminalPass();  // books it
  EXPECT_EQ(ReadWholeFile("harbelin.log"),
            "05/07/93  9:06:08:  Disconnected, elapsed time  0:01:05\r\n");
  EXPECT_EQ(CurrentRecord, kNoRecord);
}

TEST_F(StatusLineTest, ABookingThatCannotBeWrittenIsReported) {
  DialedBoard("Board One");
  line_->carrier = true;
  uart_->Pump();
  UpdateStatusLine();
  std::filesystem::remove("harbelin.dir");
  line_->carrier = false;
  uart_->Pump();
  console_.Type(" ");
  UpdateStatusLine();
  EXPECT_EQ(console_.PendingKeys(), 0u);  // the box waited for its key
  EXPECT_EQ(CurrentRecord, kNoRecord);
  EXPECT_EQ(WindowDepth(), 0);
}

// What the directory undergoes during a call: the time goes to the board called, through an
// edit of its name and number and through another directory loaded, and never to a record that
// was deleted or now holds another board, which the log then says in a line of its own.
TEST_F(StatusLineTest, TheCallsTimeGoesToTheBoardCalledAndNoOther) {
  DialEntry renamed = EmptyEntry();
  renamed.Name = "Board One, renamed";
  renamed.Number = "555-4321";
  const DialEntry other = [] {
    DialEntry e = EmptyEntry();
    e.Name = "Another Board";
    e.Number = "555-0000";
    return e;
  }();
  const auto write = [](const DialEntry& e) { ASSERT_TRUE(WriteDirectoryRecord(0, e).ok()); };
  // The sort's way: the whole table written over the file.
  const auto sorted_in = [](const DialEntry& e) {
    DirectoryTableHold hold;
    ASSERT_TRUE(LoadDirectory().ok());
    (*DirectoryTable())[0] = e;
    ASSERT_TRUE(RewriteDirectory().ok());
  };
  struct Case {
    const char* what;
    std::function<void()> during_call;
    std::string name_after;  // of record 0 of harbelin.DIR
    uint64_t seconds_after;
    std::string second_log_line;
  };
  const std::string not_booked = "05/07/93  9:06:08:  Time not booked: entry 1 of harbelin.DIR ";
  const Case cases[] = {
      {"name and number edited",
       [&] {
         DialEntry edited = Record(0);
         edited.Name = renamed.Name;
         edited.Number = renamed.Number;
         write(edited);
       },
       "Board One, renamed", 165, ""},
      {"another directory loaded",
       [&] {
         std::filesystem::copy_file("harbelin.dir", "other.DIR");
         DirectoryFileName = "other.DIR";
         write(other);
       },
       "Board One", 165, ""},
      {"deleted", [&] { write(EmptyEntry()); }, "", 0, not_booked + "was deleted\r\n"},
      {"deleted, then filled again",
       [&] {
         write(EmptyEntry());
         write(renamed);
       },
       "Board One, renamed", 0, not_booked + "was deleted\r\n"},
      {"another board sorted in", [&] { sorted_in(other); }, "Another Board", 0,
       not_booked + "no longer holds Board One\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console_.SetTime(DateTime{1993, 5, 7, 9, 5, 3});
    std::filesystem::remove("harbelin.log");
    std::filesystem::remove("other.DIR");
    DialedBoard("Board One");
    line_->carrier = true;
    uart_->Pump();
    UpdateStatusLine();
    ResetTickCount();
    c.during_call();
    console_.Advance(65'000);
    line_->carrier = false;
    uart_->Pump();
    UpdateStatusLine();
    DirectoryFileName = "harbelin.DIR";
    EXPECT_EQ(Record(0).Name, c.name_after);
    EXPECT_EQ(Real48Seconds(Record(0).TotalTime), c.seconds_after);
    EXPECT_EQ(ReadWholeFile("harbelin.log"),
              "05/07/93  9:06:08:  Disconnected, elapsed time  0:01:05\r\n" + c.second_log_line);
    EXPECT_EQ(CurrentRecord, kNoRecord);
    if (std::filesystem::exists("other.DIR")) {
      DirectoryFileName = "other.DIR";
      EXPECT_EQ(Real48Seconds(Record(0).TotalTime), 0u) << "booked in the directory loaded";
      DirectoryFileName = "harbelin.DIR";
    }
  }
}

TEST_F(StatusLineTest, ACallNotDialedFromTheDirectoryIsNotLogged) {
  line_->carrier = true;
  uart_->Pump();
  UpdateStatusLine();
  line_->carrier = false;
  uart_->Pump();
  UpdateStatusLine();
  EXPECT_FALSE(FileExists("harbelin.log"));
}

TEST_F(StatusLineTest, TheAlarmRingsUntilAKeyWhichThenActs) {
  TheTerminal.AlarmSet = true;
  TheTerminal.AlarmTime = " 9:05:03";
  console_.Extended(scan::kAltX);  // waiting when the alarm rings
  UpdateStatusLine();
  EXPECT_FALSE(TheTerminal.AlarmSet);
  EXPECT_EQ(console_.tones.back(), 0u);   // silenced
  EXPECT_EQ(console_.PendingKeys(), 2u);  // the key is left for the terminal
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(StatusLineTest, AnAlarmTypedWithoutTheLeadingBlankNeverRings) {
  TheTerminal.AlarmSet = true;
  TheTerminal.AlarmTime = "9:05:03";
  UpdateStatusLine();
  EXPECT_TRUE(TheTerminal.AlarmSet);
}

TEST_F(StatusLineTest, TheClockMovesWhileTheLoopIdles) {
  TerminalPass();  // nothing to do: the pass waits for the next second, then refreshes
  TerminalPass();
  EXPECT_EQ(console_.RowText(25).substr(69, 8), " 9:05:04");
}

TEST_F(StatusLineTest, TheLogIsAppendedTo) {
  WriteLog("one");
  WriteLog("two");
  EXPECT_EQ(ReadWholeFile("harbelin.log"),
            "05/07/93  9:05:03:  one\r\n05/07/93  9:05:03:  two\r\n");
}

}  // namespace
}  // namespace harbelin
