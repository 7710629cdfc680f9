// The terminal loop against the in-memory console and a synchronous UART: what a board's bytes
// do to the screen and the capture file, and what keys send to the line.
#include "core/terminal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ansi/receiver.h"
#include "config/protocol_file.h"
#include "core/terminal_fixture.h"
#include "session/send_text.h"

namespace harbelin {
namespace {

TEST_F(TerminalTest, ReceivedControlBytes) {
  Config().SoundOn = false;
  SetTextAttr(0x1E);
  Receive("a\0b\a"s);
  EXPECT_EQ(console_.RowText(1).substr(0, 4), "a b ");
  EXPECT_EQ(Scr().TakeBells(), 0);  // BEL with sound off does nothing at all
  Config().SoundOn = true;
  // A bell for each BEL, and none of them holds the line up.
  Receive("\a\a\ac");
  EXPECT_EQ(Scr().TakeBells(), 3);
  EXPECT_EQ(console_.delayed_ms, 0);
  EXPECT_TRUE(console_.tones.empty());
  EXPECT_EQ(console_.RowText(1).substr(0, 5), "a bc ");  // a bell takes no column
  Receive("\f");
  EXPECT_EQ(At(1, 1), (Cell{' ', 0x0F}));
  EXPECT_EQ(TextAttr(), 0x0F);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(TerminalTest, AddLineFeedsTurnsCrLfIntoTwoRows) {
  Config().AddLineFeeds = true;
  Receive("x\r\ny");
  EXPECT_EQ(At(1, 3).ch, 'y');
  Config().AddLineFeeds = false;
  Receive("\r\nz");
  EXPECT_EQ(At(1, 4).ch, 'z');
}

TEST_F(TerminalTest, RecentTextHoldsTheLast80BytesButNoSequenceBytes) {
  Receive("Name? \x1b[1mX");
  std::string recent = RecentText();
  ASSERT_EQ(recent.size(), 80u);
  EXPECT_EQ(recent.substr(72), "Name? \x1bX");
}

TEST_F(TerminalTest, EscapeSequencesOnScreenAndInTheCaptureFile) {
  console_.Extended(scan::kCtrlHome);  // capture on
  console_.Type("\r");                 // default name capture.txt
  Run();
  ASSERT_TRUE(TheTerminal.CaptureOn);
  Config().CaptureAnsi = true;
  Receive("A\x1bX\x1b[1;31mB");
  Config().CaptureAnsi = false;
  Receive("\x1b[1;31mC");
  console_.Extended(scan::kCtrlHome);  // off
  Run();
  EXPECT_EQ(ReadWholeFile("capture.txt"),
            "A\x1bX\x1b[1;31mB\x1b"
            "C");
  EXPECT_EQ(At(2, 1).ch, 0x1B);  // ESC X shows the ESC glyph and X
  EXPECT_EQ(At(3, 1).ch, 'X');
  EXPECT_EQ(At(4, 1), (Cell{'B', 0x0C}));
}

// A flood of text, control bytes and sequences: plain text goes to the screen in runs, yet the
// screen, the capture file (sequences too), the printer and RecentText end as they would with
// one byte taken at a time.
TEST_F(TerminalTest, AFloodEndsAsItWouldByteForByte) {
  std::string bytes;
  for (int i = 0; bytes.size() < 3 * kRxBufferSize; ++i) {
    bytes += "Line " + std::to_string(i) + " of the board's news, long enough to wrap past the ";
    bytes += "window's edge; \x1b[1;3" + std::to_string(i % 8) + "mcolour\x1b[0m\tand\x16more";
    bytes += i % 5 == 0 ? "\r\n"s : i % 5 == 1 ? "\x08\x08\0\x1bX"s : " "s;
  }
  // The same bytes one at a time, from the screen as it is now.
  struct Reference final : ReceiveSink {
    std::string printed, captured;
    void Taken(uint8_t b) override {
      printed.push_back(static_cast<char>(b));
      captured.push_back(static_cast<char>(b));
    }
    void SequenceText(std::string_view text) override { captured += text; }
    void Bell() override {}
    bool AddLineFeeds() override { return false; }
  } reference;
  Screen expected = Scr();
  Receiver receiver;
  for (char c : bytes) receiver.Take(static_cast<uint8_t>(c), expected, reference);

  console_.Extended(scan::kCtrlHome);  // capture on
  console_.Type("\r");
  Run();
  Config().CaptureAnsi = true;
  TheTerminal.PrinterOn = true;
  Receive(bytes);
  console_.Extended(scan::kCtrlHome);  // off
  Run();
  for (int row = 1; row <= Scr().Rows(); ++row) {
    for (int col = 1; col <= Screen::kColumns; ++col) {
      ASSERT_EQ(At(col, row), expected.Get(col, row)) << "column " << col << ", row " << row;
    }
  }
  EXPECT_EQ(WhereX(), expected.WhereX());
  EXPECT_EQ(WhereY(), expected.WhereY());
  EXPECT_EQ(TextAttr(), expected.attr);
  EXPECT_TRUE(ReadWholeFile("capture.txt") == reference.captured);
  EXPECT_TRUE(ReadWholeFile("harbelin.prn") == reference.printed);
  EXPECT_EQ(RecentText(), reference.printed.substr(reference.printed.size() - 80));
}

// The keyboard is looked at between a few hundred bytes of a flood: a key typed while the
// first key's pass runs is read with only a few of the flood's rows shown meanwhile. The rows
// are 80 characters of plain text each, with no line ends: the window wraps them.
TEST_F(TerminalTest, AKeyWaitsBehindOnlyAFewHundredBytesOfAFlood) {
  std::string flood;
  for (int i = 0; i < 1000; ++i) {
    char row[81];
    std::snprintf(row, sizeof row, "%04d%076d", i, 0);
    flood += row;
  }
  line_->incoming = flood;
  uart_->Pump();
  console_.Type("ab");
  Run();
  ASSERT_EQ(console_.rows_at_key.size(), 2u);
  const std::vector<std::string>& at_second_key = console_.rows_at_key[1];
  int last_line = -1;
  for (const std::string& row : at_second_key) {
    if (row.size() >= 4 && std::isdigit(static_cast<unsigned char>(row[0]))) {
      last_line = std::max(last_line, std::stoi(row.substr(0, 4)));
    }
  }
  EXPECT_GE(last_line, 0) << "nothing of the flood was shown between the keys";
  EXPECT_LE(last_line, 6) << "the second key waited behind " << last_line + 1 << " rows";
  EXPECT_EQ(Sent(), "ab");
}

TEST_F(TerminalTest, KeysTypedWhileASequenceWaitsGoToTheLineUnchanged) {
  // The board stops after ESC [ 1; the user presses Alt-X, then the rest arrives.
  int waits = 0;
  console_.on_wait = [&] {
    if (++waits == 1) console_.Extended(scan::kAltX);
    if (waits == 2) {
      line_->incoming = ";31mZ";
      uart_->Pump();
    }
  };
  Receive("\x1b[1");
  EXPECT_FALSE(TheTerminal.ExitRequested);
  EXPECT_EQ(WindowDepth(), 0);  // no exit question was asked
  EXPECT_EQ(Sent(), ExtBytes(scan::kAltX));
  EXPECT_EQ(At(1, 1), (Cell{'Z', 0x0C}));
}

TEST_F(TerminalTest, KeysSentToTheLine) {
  struct Case {
    const char* name;
    std::string keys;  // as the console gives them
    std::string sent;
  } cases[] = {
      {"a character", "x", "x"},
      {"Up", ExtBytes(scan::kUp), ExtBytes(scan::kUp)},
      {"Left Right Down", ExtBytes(scan::kLeft) + ExtBytes(scan::kRight) + ExtBytes(scan::kDown),
       ExtBytes(scan::kLeft) + ExtBytes(scan::kRight) + ExtBytes(scan::kDown)},
      {"Ctrl-End", ExtBytes(scan::kCtrlEnd), "\x03"},
      {"F6 before any call", ExtBytes(scan::kF6), "None.\r"},
      {"Alt-I", ExtBytes(scan::kAltI), "ate1q0v1x3s0=0s11=55m1\r"},
      {"Alt-W does nothing", ExtBytes(scan::kAltW), ""},
      {"Ctrl-C is a character", "\x03", "\x03"},
  };
  for (const Case& c : cases) {
    console_.Type(c.keys);
    Run();
    EXPECT_EQ(Sent(), c.sent) << c.name;
  }
}

TEST_F(TerminalTest, LocalEchoShowsTypedCharacters) {
  console_.Extended(scan::kAltE);
  console_.Type("hi");
  Run();
  EXPECT_EQ(Sent(), "hi");
  EXPECT_EQ(console_.RowText(1).substr(0, 2), "hi");
}

TEST_F(TerminalTest, AltSSavesWhatTheTogglesChangedAndAStatusLineSwitchedOnShowsAtOnce) {
  WriteWholeFile(kConfigFileName, std::string(kConfigRecordSize, '\0'));
  Window(1, 1, 80, 25);
  console_.Extended(scan::kAltE);  // local echo, in memory
  console_.Extended(scan::kAltS);  // setup, left at once and saved
  console_.Type("\x1by");
  Run();
  EXPECT_EQ(ReadWholeFile(kConfigFileName)[277], 1);
  EXPECT_EQ(Scr().Window(), (Rect{1, 1, 80, 25}));

  console_.Extended(scan::kAltS);
  console_.Type(
      "m"
      "n5\ryyynnny"
      "\x1bn");  // the status line on, not saved
  Run();
  EXPECT_TRUE(Config().StatusLine);
  EXPECT_EQ(ReadWholeFile(kConfigFileName)[276], 0);
  EXPECT_EQ(Scr().Window(), (Rect{1, 1, 80, 24}));
  EXPECT_EQ(WindowDepth(), 0);
  // Drawn as setup ends, not only at the clock's next second.
  EXPECT_EQ(console_.RowText(25).substr(0, 11), " Harbelin \xB3");
}

// Idle, the loop sleeps until a key or a byte comes, and wakes for the clock's seconds only
// while the status line shows the clock or an alarm is set.
TEST_F(TerminalTest, IdleWakesForTheClockOnlyWhileTheStatusLineOrAnAlarmNeedsIt) {
  constexpr int kHour = 3600 * 1000;
  console_.idle_wait_ms = kHour;  // stands for no limit
  struct Case {
    bool status_line, alarm;
    bool sleeps_without_limit;
  };
  for (const Case& c : {Case{false, false, true}, Case{true, false, false},
                        Case{false, true, false}, Case{true, true, false}}) {
    SCOPED_TRACE(std::to_string(c.status_line) + std::to_string(c.alarm));
    Config().StatusLine = c.status_line;
    TheTerminal.AlarmSet = c.alarm;
    TheTerminal.AlarmTime = "23:59:59";
    const int64_t before = console_.MonotonicMs();
    Receive("x");  // shown, and then the loop goes idle
    const int64_t slept = console_.MonotonicMs() - before;
    if (c.sleeps_without_limit) {
      EXPECT_EQ(slept, kHour);
    } else {
      EXPECT_LE(slept, 1000);
    }
  }
}

TEST_F(TerminalTest, TagLine) {
  console_.SetTime(DateTime{1993, 5, 7, 9, 5, 3});
  console_.Extended(scan::kF4);
  Run();
  EXPECT_EQ(Sent(), "--> via Harbelin on 05/07/93 at  9:05:03.\r");
}

TEST_F(TerminalTest, CaptureTwiceEmptiesTheFileAgain) {
  for (int round = 0; round < 2; ++round) {
    console_.Extended(scan::kCtrlHome);
    console_.Type("\r");
    Run();
    Receive(round == 0 ? "first" : "2");
    console_.Extended(scan::kCtrlHome);
    Run();
  }
  EXPECT_EQ(ReadWholeFile("capture.txt"), "2");
}

TEST_F(TerminalTest, ACaptureFileThatCannotBeCreatedShowsABoxAndTheCallStays) {
  line_->carrier = true;
  console_.Extended(scan::kCtrlHome);
  console_.Type("\b\b\b\b\b\b\b\b\b\b\bno/such/x\r");
  console_.Key(' ');  // the key that closes the box
  Run();
  EXPECT_FALSE(TheTerminal.CaptureOn);
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_TRUE(com_carrier());
  EXPECT_EQ(Sent(), "");  // the key that closed the box did not reach the line
}

TEST_F(TerminalTest, SpeedMenuEscStillProgramsTheSpeed) {
  console_.Extended(scan::kAltB);
  console_.Key(27);
  Run();
  EXPECT_EQ(Config().Baud, 2400);
  EXPECT_EQ(line_->line.bps, 2400u);
  console_.Extended(scan::kAltB);
  console_.Type("9");
  Run();
  EXPECT_EQ(Config().Baud, 19200);
  EXPECT_EQ(line_->line.bps, 19200u);
}

TEST_F(TerminalTest, HangUpDropsDtrAndSendsAth0WhenTheCarrierStays) {
  line_->carrier = true;
  console_.Extended(scan::kAltH);
  Run();
  EXPECT_EQ(Sent(), "+++ATH0\r");
  EXPECT_GE(console_.MonotonicMs(), 3000);
  EXPECT_TRUE(line_->dtr);  // raised again
  EXPECT_EQ(WindowDepth(), 0);
}

// A modem that drops the carrier with DTR has hung up: the hang-up is over the moment it does,
// with no ATH0 and no pause after it, so that Alt-X leaves at once during a flood too.
TEST_F(TerminalTest, HangUpIsOverTheMomentTheCarrierDrops) {
  line_->carrier = true;
  Receive(std::string(3 * kRxBufferSize, 'x'));  // the board floods on meanwhile
  line_->incoming = std::string(3 * kRxBufferSize, 'y');
  console_.on_wait = [&] {
    uart_->Pump();
    line_->carrier = line_->dtr;
    uart_->Pump();
  };
  const int64_t before = console_.MonotonicMs();
  console_.Extended(scan::kAltH);
  TerminalPass();
  console_.on_wait = nullptr;
  EXPECT_EQ(Sent(), "+++");
  EXPECT_LT(console_.MonotonicMs() - before, 100);
  EXPECT_TRUE(line_->dtr);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(TerminalTest, AlarmSetAndCancelled) {
  console_.Extended(scan::kAltA);
  console_.Type(" 9:05:10\r");
  Run();
  EXPECT_TRUE(TheTerminal.AlarmSet);
  EXPECT_EQ(TheTerminal.AlarmTime, " 9:05:10");
  console_.Extended(scan::kAltA);
  Run();
  EXPECT_FALSE(TheTerminal.AlarmSet);
}

TEST_F(TerminalTest, ScreenDumpToAFileThatCannotBeWrittenShowsABox) {
  Receive("hello");
  console_.Extended(scan::kAltP);
  console_.Type("\r");
  Run();
  EXPECT_EQ(ReadWholeFile("screen.dmp").substr(0, 8), "hello \r\n");
  console_.Extended(scan::kAltP);
  console_.Type("\b\b\b\b\b\b\b\b\b\bno/dir/x\r ");
  Run();
  EXPECT_EQ(WindowDepth(), 0);
}

// A screen dump or a capture named after one of the program's own files, by any spelling or
// path, is refused with a box, and the file stays as it was.
TEST_F(TerminalTest, OwnFilesAreNeverOverwrittenByADumpOrACapture) {
  DirectoryFileName = "harbelin.DIR";
  WriteWholeFile("harbelin.dir", std::string(11000, 'd'));
  WriteWholeFile("harbelin.cnf", std::string(512, 'c'));
  WriteWholeFile("harbelin.mac", std::string(600, 'm'));
  fs::create_symlink("harbelin.mac", "link.dmp");
  const std::pair<uint8_t, const char*> cases[] = {
      {scan::kAltP, "HARBELIN.DIR"},     {scan::kAltP, "./harbelin.cnf"},
      {scan::kAltP, "link.dmp"},         {scan::kCtrlHome, "Harbelin.Log"},
      {scan::kCtrlHome, "harbelin.dir"}, {scan::kCtrlHome, "HARBELIN.ANS"},
      {scan::kAltP, "borders.dat"},      {scan::kCtrlHome, "Quote.QQQ"},
  };
  for (const auto& [command, name] : cases) {
    SCOPED_TRACE(name);
    console_.rows_at_key.clear();
    console_.Extended(command);
    console_.Type(std::string(20, '\b') + name + "\r");
    console_.Type(" ");  // the key that closes the box
    Run();
    EXPECT_TRUE(console_.ShownAtAKey("That is one of Harbelin's own files."));
    EXPECT_FALSE(TheTerminal.CaptureOn);
    EXPECT_EQ(WindowDepth(), 0);
  }
  EXPECT_EQ(ReadWholeFile("harbelin.dir"), std::string(11000, 'd'));
  EXPECT_EQ(ReadWholeFile("harbelin.cnf"), std::string(512, 'c'));
  EXPECT_EQ(ReadWholeFile("harbelin.mac"), std::string(600, 'm'));
  EXPECT_FALSE(fs::exists("harbelin.log"));
  EXPECT_EQ(Sent(), "");
}

// The editor is a command line of its own (options included), run as the shell runs it; the
// file name typed reaches it as one argument.
TEST_F(TerminalTest, AltUOpensTheFileInTheUsersEditorWhileSetupHoldsNone) {
  WriteWholeFile("editor.sh", "#!/bin/sh\nfor a; do echo \"[$a]\"; done > edited.txt\n");
  fs::permissions("editor.sh", fs::perms::owner_all);
  const std::string editor = (fs::current_path() / "editor.sh").string();
  setenv("VISUAL", (editor + " -R").c_str(), 1);
  console_.Extended(scan::kAltU);
  console_.Type("my 'notes'.txt\r");
  Run();
  unsetenv("VISUAL");
  EXPECT_EQ(ReadWholeFile("edited.txt"), "[-R]\n[my 'notes'.txt]\n");
  EXPECT_EQ(console_.suspends, 1);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(TerminalTest, AnEditorThatCannotBeStartedSaysSoInABox) {
  setenv("VISUAL", "/no/such/editor --wait", 1);
  console_.Extended(scan::kAltU);
  console_.Type("notes.txt\r");
  console_.Type(" ");  // the key that closes the box
  Run();
  unsetenv("VISUAL");
  EXPECT_TRUE(console_.ShownAtAKey("Cannot start the editor /no/such/editor --wait"));
  EXPECT_TRUE(console_.ShownAtAKey("No such program."));
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(Sent(), "");
}

// F2 and F3 send what was picked, and nothing more: the key that picks is not sent itself.
TEST_F(TerminalTest, F2AndF3SendWhatWasPicked) {
  struct Case {
    uint8_t scan_code;
    std::string key;
    std::string sent;
  };
  const Case cases[] = {
      {scan::kF2, "R", "\x1b[31m"},  // the five bytes 27 91 51 49 109
      {scan::kF2, "r", "\x1b[41m"}, {scan::kF2, "5", "\x1b[2J"}, {scan::kF2, "\x1b", "\x1b[m"},
      {scan::kF3, "N", "\xA5"},     {scan::kF3, "x", "x"},
  };
  for (const Case& c : cases) {
    console_.Extended(c.scan_code);
    console_.Type(c.key);
    Run();
    EXPECT_EQ(Sent(), c.sent) << c.key;
    EXPECT_EQ(WindowDepth(), 0);
  }
}

// A file sent to a line that takes nothing waits for room; Esc then stops it and a box says so.
TEST_F(TerminalTest, SendTextFileToALineThatTakesNothingStopsOnEsc) {
  std::string text, lines;
  for (int i = 0; i < 200; ++i) {
    const std::string line = "line " + std::to_string(i) + " of the text to send";
    text += line + "\r\n";
    lines += line + "\r";
  }
  WriteWholeFile("long.txt", text);
  line_->carrier = true;
  line_->send_room = 0;
  uart_->Pump();
  console_.on_wait = [&] {
    uart_->Pump();
    console_.Key(27);
    console_.Key(' ');  // closes the box
  };
  EXPECT_FALSE(SendTextFile("long.txt", true));
  ASSERT_FALSE(console_.rows_at_key.empty());
  std::string box;
  for (const std::string& row : console_.rows_at_key.back()) box += row + "\n";
  EXPECT_NE(box.find("Sending long.txt stopped."), std::string::npos) << box;
  EXPECT_NE(box.find("Esc was pressed."), std::string::npos) << box;
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(console_.PendingKeys(), 0u);
  line_->send_room = SIZE_MAX;
  const std::string sent = Sent();
  EXPECT_GT(sent.size(), 1000u);
  EXPECT_LT(sent.size(), lines.size());
  EXPECT_TRUE(lines.starts_with(sent)) << sent;
}

TEST_F(TerminalTest, AZmodemHeaderFromTheBoardRunsZdownInTheDownloadFolder) {
  TheTerminal.StartDirectory = fs::current_path().string();
  Config().Port = 2;
  WriteWholeFile("zdown.bat", "#!/bin/sh\npwd > ../ran.txt; echo \"$1\" >> ../ran.txt\n");
  fs::permissions("zdown.bat", fs::perms::owner_all);
  Receive(
      "rz\r**\x18"
      "B00000000000000\r\x8a\x11");
  EXPECT_EQ(ReadWholeFile("ran.txt"), (fs::current_path() / "downloads").string() + "\n2\n");
  EXPECT_EQ(console_.suspends, 1);
  EXPECT_EQ(fs::current_path().string(), TheTerminal.StartDirectory);
}

TEST_F(TerminalTest, PgUpAndPgDnOpenTheTransferMenus) {
  CreateProtocolFile();
  for (uint8_t key : {scan::kPgUp, scan::kPgDn}) {
    console_.Extended(key);
    console_.Key(27);
    Run();
  }
  // The menu each key opened, as it waited for Esc.
  ASSERT_EQ(console_.rows_at_key.size(), 6u);
  EXPECT_NE(console_.rows_at_key[2][1].find("[Uploads]"), std::string::npos);
  EXPECT_NE(console_.rows_at_key[5][1].find("[Download]"), std::string::npos);
  EXPECT_EQ(WindowDepth(), 0);
}

}  // namespace
}  // namespace harbelin
