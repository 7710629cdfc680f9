// The script interpreter in the terminal loop, against the in-memory console and a synchronous
// UART: what a script sends and when, what its commands do to the screen, the files and the
// line, and how scripts start and stop.
#include "script/script.h"

#include <unistd.h>

#include "core/board_fixture.h"
#include "script/script_windows.h"
#include "session/hooks.h"

namespace harbelin {
namespace {

class ScriptTest : public BoardTest {
 protected:
  void TearDown() override {
    Hooks.DialDirectoryEntry = nullptr;
    BoardTest::TearDown();
  }

  // Writes t.scr and starts it in place of any script still running; the loop runs until it
  // has nothing more to do.
  void RunScript(const std::string& text) {
    WriteWholeFile("t.scr", text);
    StopScript();
    StartScript("t");
    ASSERT_TRUE(TheTerminal.ScriptRunning);
    do {
      TerminalPass();
    } while (ScriptCanGoOn());
    Run();
  }
  // Starts t.scr through Alt-J, so that keys typed after it reach the script's own reads.
  void RunScriptByKey(const std::string& text, const std::string& keys_after = "") {
    WriteWholeFile("t.scr", text);
    console_.Extended(scan::kAltJ);
    console_.Type("t\r" + keys_after);
    Run();
  }
  std::string Screen() const {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += console_.RowText(row) + "\n";
    return text;
  }
};

TEST_F(ScriptTest, TheBoardsScriptAnswersEachPromptOnlyOnceItHasWhollyArrived) {
  WriteWholeFile("logon.scr",
                 "; Harbor Light\r\n#WAIT Name?\r\n#SEND $BOARD~m\r\n#WAIT Password:\r\n"
                 "#SEND $PASSWORD~m\r\n");
  Hooks.StartScript("LOGON");  // as the redialer does once the call is connected
  ASSERT_TRUE(TheTerminal.ScriptRunning);
  // The prompts come in pieces, in another letter case, after a colour sequence.
  const std::pair<std::string, std::string> kExchange[] = {
      {"Welcome to Harbor Light\r\n\x1b[1;33mYour nA", ""},
      {"mE", ""},
      {"?", "Harbor Light\r"},
      {" \r\nPASS", ""},
      {"word", ""},
      {":", "s3cret\r"},
      {" Welcome back!", ""},
  };
  for (const auto& [board, answer] : kExchange) {
    Receive(board);
    EXPECT_EQ(Sent(), answer) << "after " << board;
  }
  EXPECT_FALSE(TheTerminal.ScriptRunning);
}

TEST_F(ScriptTest, ScriptFilesAreFoundWithoutRegardToCaseAndReadLineByLine) {
  // LF and CR LF end lines, a CR alone is text, a line keeps its first 255 characters, and the
  // last line needs no line end.
  const std::string text =
      "#SEND one\n#SEND two\r\n#SEND cr\ralone\n#SEND " + std::string(300, 'x') + "\r\n#SEND three";
  const std::string sent = "onetwocr\ralone" + std::string(249, 'x') + "three";
  for (const char* file : {"logon.scr", "LOGON.SCR", "Logon.Scr"}) {
    for (const char* stem : {"logon", "LOGON"}) {
      WriteWholeFile(file, text);
      StartScript(stem);
      EXPECT_TRUE(TheTerminal.ScriptRunning) << file << " as " << stem;
      TerminalPass();
      EXPECT_EQ(Sent(), sent) << file << " as " << stem;
      EXPECT_FALSE(TheTerminal.ScriptRunning);
      fs::remove(file);
    }
  }
  StartScript("logon");  // no file: nothing starts, nothing is said
  EXPECT_FALSE(TheTerminal.ScriptRunning);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(ScriptTest, WhereAScriptStopsAndWaits) {
  const struct {
    const char* script;
    const char* sent;
    bool waits;
  } kCases[] = {
      {"#SEND a\n#STOP\n#SEND b\n", "a", false},
      {"#SEND a\n#WAIT never", "a", false},  // a last line that is a #WAIT ends the script
      {"#SEND a\n#WAIT never\n", "a", false},
      {"#SEND a\n#WAIT never\n\n", "a", true},   // a line follows: the script waits
      {"#WAIT\n#WAIT \n#SEND b", "b", false},    // a #WAIT without text is over at once
      {"#send a\nSEND b\n#SEND c", "c", false},  // lines that are no command are skipped
  };
  for (const auto& c : kCases) {
    RunScript(c.script);
    EXPECT_EQ(Sent(), c.sent) << c.script;
    EXPECT_EQ(TheTerminal.ScriptRunning, c.waits) << c.script;
    StopScript();
  }
}

TEST_F(ScriptTest, DelaysAreTenthsOfASecondModulo65536Milliseconds) {
  const std::pair<const char*, int64_t> kCases[] = {
      {"#DLAY 10", 1000}, {"#DLAY 10 ", 0},    {"#DLAY   5", 500}, {"#DLAY 655", 65500},
      {"#DLAY 656", 64},  {"#DLAY -1", 65436}, {"#DLAY x", 0},
  };
  for (const auto& [line, ms] : kCases) {
    const int64_t before = console_.delayed_ms;
    RunScript(line);
    EXPECT_EQ(console_.delayed_ms - before, ms) << line;
  }
}

TEST_F(ScriptTest, BeepsOnlyWithSoundOn) {
  const std::vector<unsigned> chime = {500, 1000, 500, 1000, 500, 1000, 500, 1000, 500, 1000, 0};
  const struct {
    bool sound;
    const char* line;
    std::vector<unsigned> tones;
  } kCases[] = {
      {false, "#BEEP(1)", {}},       {false, "#BEEP(2)", {}}, {true, "#BEEP(1)", chime},
      {true, "#BEEP(2)", {3000, 0}}, {true, "#BEEP(3)", {}},  {true, "#BEEP(", {}},
  };
  for (const auto& c : kCases) {
    Config().SoundOn = c.sound;
    console_.tones.clear();
    RunScript(c.line);
    EXPECT_EQ(console_.tones, c.tones) << c.line << " sound " << c.sound;
  }
}

TEST_F(ScriptTest, WriteAttrAndClsWorkInTheTerminalWindow) {
  RunScript("#WRITE Hello\n#ATTR 31\n#WRITE !\n#WRITELN box\n#WAIT go\n#WRITE more\n");
  EXPECT_EQ(console_.RowText(1).substr(0, 6), "Hello!");
  EXPECT_EQ(At(6, 1), (Cell{'!', 0x1F}));
  EXPECT_EQ(TextAttr(), 0x1F);
  EXPECT_EQ(console_.RowText(13).substr(38, 3), "box");  // #WRITELN shows a box, writes nothing
  EXPECT_EQ(WhereX(), 7);
  RunScript("#CLS\n#WRITE x");
  EXPECT_EQ(At(1, 1), (Cell{'x', 0x1F}));
  EXPECT_EQ(console_.RowText(1).substr(1, 5), "     ");
  EXPECT_EQ(console_.RowText(13).substr(38, 3), "box");  // the box stays over the cleared window
}

TEST_F(ScriptTest, LineCommands) {
  RunScript("#SEND a\n#BREAK\n#BAUD 9600\n#HANGUP\n#SEND $E[0m");
  EXPECT_EQ(Sent(), "a\x03+++\x1b[0m");
  EXPECT_EQ(line_->line.bps, 9600u);
  EXPECT_EQ(Config().Baud, 2400);  // the configured speed stays
  EXPECT_TRUE(line_->dtr);         // raised again after the hang-up
}

// #BAUD sets any speed the port can run at; another shows a box naming the line, the speed
// stays and the script goes on once a key has closed the box.
TEST_F(ScriptTest, BaudSetsASpeedThePortTakesAndRefusesOthersInABox) {
  RunScript("#BAUD 38400\n#SEND a");
  EXPECT_EQ(line_->line.bps, 38400u);
  EXPECT_EQ(Sent(), "a");
  for (const char* speed : {"40000", "0", "1", "9600 ", "-300", "99999"}) {
    const std::string line = "#BAUD "s + speed;
    RunScriptByKey("#SEND b\n" + line + "\n#SEND c", " ");
    EXPECT_EQ(line_->line.bps, 38400u) << line;
    EXPECT_EQ(Sent(), "bc") << line;
    ASSERT_GE(KeysRead(), 1u);
    const std::string box = ScreenAtKey(KeysRead() - 1);
    EXPECT_NE(box.find("Script t.scr, line 2: " + line), std::string::npos) << box;
    EXPECT_NE(box.find("The port cannot run at that speed"), std::string::npos) << box;
    EXPECT_EQ(WindowDepth(), 0);
  }
}

// A #SEND to a line that takes nothing waits for room; Esc, or Alt-J, then stops the script,
// which says so in a box naming its line, and none of its later lines runs (Alt-J asks for no
// other script afterwards). The carrier lost in such a wait loses the bytes that found no room,
// and the script goes on, as a script does without carrier.
TEST_F(ScriptTest, ASendToALineThatTakesNothingStopsTheScriptOnEscOrAltJButNotOnCarrierLoss) {
  const std::string big(250, 'x');
  std::string script = "#SEND first\n";
  for (int i = 0; i < 40; ++i) script += "#SEND " + big + "\n";
  script += "#WRITE after\n";
  const struct {
    uint8_t scan;  // 27: Esc; 0: the carrier goes
    const char* reason;
  } kCases[] = {{27, "Esc was pressed."}, {scan::kAltJ, "Alt-J was pressed."}, {0, nullptr}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.scan));
    line_->carrier = true;
    line_->send_room = 0;
    uart_->Pump();
    bool typed = false;
    console_.on_wait = [&] {
      if (std::exchange(typed, true)) return;
      if (c.scan == 0) {
        line_->carrier = false;
      } else {
        if (c.scan == 27) {
          console_.Key(27);
        } else {
          console_.Extended(c.scan);
        }
        console_.Key(' ');  // closes the box
      }
      uart_->Pump();
    };
    line_->sent.clear();
    ClrScr();
    RunScriptByKey(script);
    console_.on_wait = nullptr;
    EXPECT_FALSE(TheTerminal.ScriptRunning);
    EXPECT_EQ(Screen().find("after") != std::string::npos, c.scan == 0) << Screen();
    if (c.reason != nullptr) {
      const std::string box = ScreenAtKey(KeysRead() - 1);
      EXPECT_NE(box.find("Script t.scr stopped at line "), std::string::npos) << box;
      EXPECT_NE(box.find(c.reason), std::string::npos) << box;
    }
    EXPECT_EQ(console_.PendingKeys(), 0u);
    EXPECT_EQ(WindowDepth(), 0);
    line_->send_room = SIZE_MAX;
    uart_->Pump();
    EXPECT_TRUE(Sent().starts_with("first")) << Sent();
  }
}

TEST_F(ScriptTest, GetkTakesOneKeyAndAltJStartsAndStops) {
  RunScriptByKey("#GETK\n#SEND after", "x");
  EXPECT_EQ(Sent(), "after");  // the key went to the script, not to the line
  // The prompt.
  ASSERT_GE(KeysRead(), 3u);
  EXPECT_EQ(ScreenAtKey(2).substr(81 * 10 + 20, 21), "Execute what script? ");

  RunScriptByKey("#WAIT never\n#SEND late");
  EXPECT_TRUE(TheTerminal.ScriptRunning);
  console_.Extended(scan::kAltJ);  // stops it without asking
  console_.Type("z");
  Run();
  EXPECT_FALSE(TheTerminal.ScriptRunning);
  EXPECT_EQ(Sent(), "z");
  Receive("never");
  EXPECT_EQ(Sent(), "");
  console_.Extended(scan::kAltJ);  // asks again
  console_.Type("\r");             // no name: nothing starts
  Run();
  EXPECT_FALSE(TheTerminal.ScriptRunning);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(ScriptTest, DosRunsACommandThroughTheCommandInterpreter) {
  Receive("on screen");
  RunScript("#DOS echo ran > dos.txt\n#SEND done");
  EXPECT_EQ(ReadWholeFile("dos.txt"), "ran\n");
  EXPECT_EQ(Sent(), "done");
  EXPECT_EQ(console_.suspends, 1);
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(console_.RowText(1).substr(0, 9), "on screen");
}

TEST_F(ScriptTest, CaptureTogglesAndNeverHoldsWhatWasSent) {
  RunScript("#CAPT Cap.txt\n#SEND $PASSWORD~m\n#WAIT end\n#CAPT other.txt\n#SEND done");
  EXPECT_TRUE(TheTerminal.CaptureOn);
  Receive("abc end");
  EXPECT_FALSE(TheTerminal.CaptureOn);
  Receive("more");
  EXPECT_EQ(Sent(), "s3cret\rdone");
  EXPECT_EQ(ReadWholeFile("Cap.txt"), "abc end");
  EXPECT_FALSE(fs::exists("other.txt"));
}

TEST_F(ScriptTest, ACaptureFileThatCannotBeCreatedShowsABoxAndTheScriptGoesOn) {
  RunScriptByKey("#CAPT no/such/x.txt\n#SEND after", " ");
  EXPECT_FALSE(TheTerminal.CaptureOn);
  EXPECT_EQ(Sent(), "after");  // the key closed the box
  EXPECT_EQ(WindowDepth(), 0);
  ASSERT_EQ(KeysRead(), 5u);
  EXPECT_NE(ScreenAtKey(4).find("Cannot create capture file no/such/x.txt"), std::string::npos);
}

TEST_F(ScriptTest, AReadErrorStopsTheScriptWithABoxNamingTheFile) {
  // Reading /proc/self/mem from its start fails with an I/O error.
  ASSERT_EQ(symlink("/proc/self/mem", "broken.scr"), 0);
  console_.Extended(scan::kAltJ);
  console_.Type("broken\r ");
  Run();
  EXPECT_FALSE(TheTerminal.ScriptRunning);
  EXPECT_EQ(WindowDepth(), 0);
  ASSERT_EQ(KeysRead(), 10u);
  EXPECT_NE(ScreenAtKey(9).find("Script broken.scr could not be read"), std::string::npos)
      << ScreenAtKey(9);
}

std::vector<int> dialed;

TEST_F(ScriptTest, DialGoesThroughTheDialersHookWithTheNumberAsWritten) {
  Hooks.DialDirectoryEntry = nullptr;
  RunScript("#DIAL 3\n#SEND a");  // no dialer plugged in: nothing dialed
  EXPECT_EQ(Sent(), "a");
  dialed.clear();
  Hooks.DialDirectoryEntry = [](int entry) {
    dialed.push_back(entry);
    return false;
  };
  RunScript("#DIAL 3\n#DIAL 101\n#DIAL 3 \n");
  EXPECT_EQ(dialed, (std::vector<int>{3, 101, 0}));
}

// One script at a time: a start while one runs, the board's after a connection among them,
// stops it and starts nothing; the next start starts.
TEST_F(ScriptTest, AStartWhileAScriptRunsStopsItAndStartsNothing) {
  WriteWholeFile("other.scr", "#WAIT Name?\n#SEND old\n");
  WriteWholeFile("board.scr", "#SEND new~m\n#WAIT Name?\n#SEND $BOARD\n");
  // An entry without a script file leaves the waiting script alone.
  StartScript("other");
  Hooks.StartScript("none");
  EXPECT_TRUE(TheTerminal.ScriptRunning);
  // The entry's script stops the waiting one, and does not start.
  Hooks.StartScript("board");
  EXPECT_FALSE(TheTerminal.ScriptRunning);
  TerminalPass();
  Receive("Name?");
  EXPECT_EQ(Sent(), "");
  StartScript("other");
  StartScript("board");
  EXPECT_FALSE(TheTerminal.ScriptRunning);
  StartScript("board");
  TerminalPass();
  EXPECT_EQ(Sent(), "new\r");
}

TEST_F(ScriptTest, MessageBoxesLieOverTheTerminalWhichGoesOnUnderThem) {
  Receive("Welcome\r\n");
  RunScript("#MESS $PASSWORD\n#WAIT go\n#RWIN\n");
  // The box, with the text as written: no substitution, so no password.
  EXPECT_EQ(console_.RowText(13).substr(35, 9), "$PASSWORD");
  EXPECT_EQ(At(20, 12).ch, 0xDA);
  EXPECT_EQ(Scr().Window(), (Rect{1, 1, 80, 24}));  // the terminal's window stays in force
  EXPECT_EQ(WhereY(), 2);
  // Thirty full rows scroll the window through the box, which stays where it is.
  for (char c = 'a'; c < 'a' + 30; ++c) Receive(std::string(70, c) + "\r\n");
  EXPECT_EQ(console_.RowText(13).substr(35, 9), "$PASSWORD");
  EXPECT_EQ(At(20, 12).ch, 0xDA);
  // Row r holds line 'a' + 6 + r: the last of the 31 lines is on row 23.
  EXPECT_EQ(console_.RowText(13).substr(0, 19), std::string(19, 'a' + 19));
  EXPECT_EQ(console_.RowText(11).substr(0, 70), std::string(70, 'a' + 17));
  EXPECT_EQ(console_.RowText(15).substr(0, 70), std::string(70, 'a' + 21));
  EXPECT_EQ(WhereY(), 24);
  // Taken away, it leaves what the board wrote under it.
  Receive("go");
  EXPECT_FALSE(TheTerminal.ScriptRunning);
  EXPECT_EQ(ScriptWindowCount(), 0);
  EXPECT_EQ(WindowDepth(), 0);
  for (int row = 12; row <= 14; ++row) {
    EXPECT_EQ(console_.RowText(row).substr(0, 70), std::string(70, 'a' + 6 + row)) << row;
  }
  EXPECT_EQ(console_.RowText(24).substr(0, 2), "go");
}

TEST_F(ScriptTest, LeavingTheProgramLeavesNoBoxOnTheClearedScreen) {
  RunScript("#MESS bye\n#WAIT never\n#SEND x");
  ASSERT_EQ(console_.RowText(13).substr(38, 3), "bye");
  console_.Extended(scan::kAltX);
  console_.Type("y");
  Run();
  EXPECT_TRUE(TheTerminal.ExitRequested);
  EXPECT_EQ(console_.RowText(13), std::string(80, ' '));
}

TEST_F(ScriptTest, RwinTakesAwayTheLastScriptWindowFirst) {
  Receive("terminal text");
  const std::string before = Screen();
  RunScript("#MESS one\n#PRESERVE\n#WRITE in preserve\n#WAIT go\nRWIN\n#WAIT go\n#RWIN\n#RWIN\n");
  EXPECT_EQ(console_.RowText(13).find("one"), std::string::npos);  // under the blank screen
  EXPECT_EQ(console_.RowText(2).substr(0, 14), " in preserve  ");
  EXPECT_EQ(console_.RowText(1), std::string(80, ' '));
  // The first "go" lands in the blank screen, whose window is then the output window, and goes
  // with it at RWIN; the box is back over the terminal.
  Receive("go");
  EXPECT_EQ(console_.RowText(13).substr(38, 3), "one");
  EXPECT_EQ(console_.RowText(1).substr(0, 13), "terminal text");
  Receive("go");  // #RWIN: the box goes; a further #RWIN has nothing to take
  EXPECT_EQ(ScriptWindowCount(), 0);
  std::string expected = before;
  expected.replace(13, 2, "go");
  EXPECT_EQ(Screen(), expected);
}

}  // namespace
}  // namespace harbelin
