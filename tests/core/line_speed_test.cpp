// Line speed emulation in the terminal loop, against the in-memory console's clock (which moves
// by what the loop waits) and a synchronous line: how much of a board's text is on the screen as
// time goes, what a board's ESC [ Ps1 ; Ps2 * r and Alt-B change, F9 and the status line's mark,
// keys and downloads that the pace never holds up.
#include "session/line_speed.h"

#include <algorithm>

#include "core/status_line.h"
#include "core/terminal_fixture.h"
#include "session/line_receiver.h"

namespace harbelin {
namespace {

class LineSpeedTest : public TerminalTest {
 protected:
  // Letters, no line ends: the window wraps them, and each shows as one cell.
  static std::string Text(size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('A' + i % 26));
    return text;
  }
  // The cells of the window that show a letter.
  int Shown() {
    int shown = 0;
    for (int row = 1; row <= 24; ++row) {
      for (int col = 1; col <= 80; ++col) shown += At(col, row).ch >= 'A' && At(col, row).ch <= 'Z';
    }
    return shown;
  }
  // The board sends bytes; returns the console's milliseconds until the loop, as it waited, had
  // shown every letter of them, noting at each of its waits how much was on the screen.
  int64_t TimeToShow(const std::string& bytes) {
    samples_.clear();
    console_.on_wait = [&] { samples_.push_back({console_.MonotonicMs(), Shown()}); };
    const int64_t start = console_.MonotonicMs();
    const int all =
        Shown() + static_cast<int>(std::count_if(bytes.begin(), bytes.end(),
                                                 [](char c) { return c >= 'A' && c <= 'Z'; }));
    Receive(bytes);
    console_.on_wait = nullptr;
    for (const Sample& s : samples_) {
      if (s.shown >= all) return s.ms - start;
    }
    ADD_FAILURE() << "the loop never waited with all shown";
    return -1;
  }
  struct Sample {
    int64_t ms;
    int shown;
  };
  std::vector<Sample> samples_;
};

TEST_F(LineSpeedTest, TheBoardsTextComesAtTheLinesSpeedOnlyWhileOn) {
  Config().StatusLine = true;
  EXPECT_EQ(TimeToShow(Text(960)), 0);  // off: all at once
  EXPECT_EQ(Shown(), 960);
  ClrScr();
  SetLineSpeedOn(true);
  // 2400 bps: 240 bytes a second, so four seconds, and at each moment no more than the line
  // would have carried.
  const int64_t took = TimeToShow(Text(960));
  EXPECT_NEAR(took, 4000, 20);
  EXPECT_EQ(Shown(), 960);
  ASSERT_GT(samples_.size(), 100u);  // a wait for each byte or two, not one long sleep
  for (const Sample& s : samples_) {
    const double carried = static_cast<double>(s.ms - samples_.front().ms) * 240 / 1000;
    EXPECT_LE(s.shown, carried + 3) << "at " << s.ms << " ms";
    EXPECT_GE(s.shown, carried - 3) << "at " << s.ms << " ms";
  }
  // A sequence's bytes keep the pace too: eight bytes a letter, eight times as long.
  std::string coloured;
  for (int i = 0; i < 240; ++i) coloured += "\x1b[1;31m" + Text(1);
  ClrScr();
  EXPECT_NEAR(TimeToShow(coloured), 8000, 20);
  // Alt-B's choice holds at once: 9600 bps shows the next 960 bytes in a second.
  console_.Extended(scan::kAltB);
  console_.Type("6");
  Run();
  ClrScr();
  EXPECT_NEAR(TimeToShow(Text(960)), 1000, 20);
  // The speed the port runs at is the pace, whoever set it last: here the entry dialled (or a
  // script's #BAUD), at 1200 bps.
  com_set_speed(1200);
  ClrScr();
  EXPECT_NEAR(TimeToShow(Text(240)), 2000, 20);
}

// The board's VT500 sequence changes the pace in both renderings, for the text after it, and a
// speed chosen with Alt-B or the call's end go back to the configuration's.
TEST_F(LineSpeedTest, ABoardsSelectSpeedSequenceChangesThePace) {
  SetLineSpeedOn(true);
  struct Case {
    const char* sequence;
    int64_t ms;  // to show 960 letters after it, the sequence's own bytes at 2400 bps aside
  };
  for (const AnsiMode mode : {AnsiMode::kClassic, AnsiMode::kBbs}) {
    TheReceiver().SetMode(mode, Scr());
    for (const Case& c :
         {Case{"\x1b[0;6*r", 1000}, Case{"\x1b[1;3*r", 8000}, Case{"\x1b[;5*r", 2000},
          Case{"\x1b[*r", 0}, Case{"\x1b[0;0*r", 0}, Case{"\x1b[2;6*r", 4000},
          Case{"\x1b[0;12*r", 4000}, Case{"\x1b[0;6r", 4000}}) {
      SCOPED_TRACE(std::string(c.sequence + 1) + (mode == AnsiMode::kBbs ? " bbs" : " classic"));
      const std::string sequence = c.sequence;
      TimeToShow(sequence);
      ClrScr();
      EXPECT_NEAR(TimeToShow(Text(960)), c.ms, 20);
      EXPECT_EQ(Shown(), 960);  // the sequence ate no text
      ForgetBoardSpeed();
    }
  }
  // Alt-B forgets what the board asked for.
  TimeToShow("\x1b[0;0*r");
  console_.Extended(scan::kAltB);
  console_.Key(27);
  Run();
  ClrScr();
  EXPECT_NEAR(TimeToShow(Text(240)), 1000, 20);
  // So does the end of the call.
  line_->carrier = true;
  Receive("\x1b[0;0*r");
  Config().StatusLine = true;
  UpdateStatusLine();
  line_->carrier = false;
  uart_->Pump();
  UpdateStatusLine();
  ClrScr();
  EXPECT_NEAR(TimeToShow(Text(240)), 1000, 20);
}

TEST_F(LineSpeedTest, F9SwitchesItAndTheStatusLineMarksIt) {
  Config().StatusLine = true;
  UpdateStatusLine();
  EXPECT_EQ(console_.RowText(25).substr(23, 7), " 2400 \xB3");
  for (const bool on : {true, false}) {
    console_.Extended(scan::kF9);
    Run();
    EXPECT_EQ(WindowDepth(), 0);
    EXPECT_EQ(LineSpeedOn(), on);
    UpdateStatusLine();
    EXPECT_EQ(console_.RowText(25).substr(23, 7), on ? " 2400\xF7\xB3" : " 2400 \xB3");
  }
}

// Behind the scrollback viewer (F7) the board's text goes on at the pace, waiting for each byte
// in turn rather than looking at the line again and again.
TEST_F(LineSpeedTest, TheTextBehindTheScrollbackViewerKeepsThePace) {
  SetLineSpeedOn(true);
  int waits = 0;
  console_.on_wait = [&] {
    if (++waits == 100) console_.Key(27);
  };
  line_->incoming = Text(960);
  uart_->Pump();
  console_.Extended(scan::kF7);
  const int64_t start = console_.MonotonicMs();
  TerminalPass();
  console_.on_wait = nullptr;
  ASSERT_EQ(WindowDepth(), 0);
  const double carried = static_cast<double>(console_.MonotonicMs() - start) * 240 / 1000;
  EXPECT_GT(carried, 100);
  EXPECT_NEAR(Shown(), carried, 3);
  Run();
  EXPECT_EQ(Shown(), 960);
}

// Keys go to the line at once while the pace holds the board's text back, and a download the
// board starts takes the ring at full speed: 4000 bytes at 300 bps would take over two minutes.
TEST_F(LineSpeedTest, KeysAndDownloadsAreNeverHeldBack) {
  SetLineSpeedOn(true);
  int waits = 0;
  size_t shown_at_key = 0;
  console_.on_wait = [&] {
    if (++waits == 10) console_.Type("k");
    if (waits == 11) shown_at_key = static_cast<size_t>(Shown());
  };
  Receive(Text(960));
  console_.on_wait = nullptr;
  EXPECT_EQ(Sent(), "k");
  EXPECT_LT(shown_at_key, 100u);  // the key went with most of the text still held back

  Config().Baud = 300;
  TheTerminal.StartDirectory = fs::current_path().string();
  fs::create_directory("downloads");
  WriteWholeFile("zdown.bat", "#!/bin/sh\nhead -c 4000 > ../got.bin\n");
  fs::permissions("zdown.bat", fs::perms::owner_all);
  const int64_t start = console_.MonotonicMs();
  Receive(
      "rz\r**\x18"
      "B00000000000000\r\x8a\x11" +
      Text(4000));
  EXPECT_EQ(ReadWholeFile("got.bin"), Text(4000));
  EXPECT_LE(console_.MonotonicMs() - start, 1000);  // the idle wait after it at most
}

}  // namespace
}  // namespace harbelin
