// The keyboard macros: what Shift-F1 to Shift-F10, F5 and #MCRO send, a macro file that is
// missing or short, and the macro editor writing back exactly the record edited.
#include "script/macros.h"

#include <utility>

#include "config/macro_file.h"
#include "core/board_fixture.h"
#include "platform/console/keys.h"
#include "script/script.h"

namespace harbelin {
namespace {

class MacrosTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    CreateMacroFile();
    const char* texts[] = {"Hello~m", "$E[2J", "ATDT$BOARD~m", "~A~a", "", "", "",
                           "",        "",      "$Board"};
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(WriteMacro(i + 1, MacroText(texts[i])).ok());
  }
  std::string MacroFile() { return ReadWholeFile("harbelin.mac"); }
};

TEST_F(MacrosTest, ShiftFunctionKeysSendTheirMacrosExpanded) {
  const std::pair<int, std::string> kCases[] = {
      {1, "Hello\r"},  {2, "\x1b[2J"}, {3, "ATDTHarbor Light\r"},
      {4, "\x01\x01"}, {5, ""},  // an empty macro sends nothing
      {10, "$Board"},
  };
  for (const auto& [number, sent] : kCases) {
    console_.Extended(scan::ShiftF(number));
    Run();
    EXPECT_EQ(Sent(), sent) << "Shift-F" << number;
  }
  // F5: the board's own macro, expanded the same way.
  CurrentEntry.SaveMacro = "hi$E~m";
  console_.Extended(scan::kF5);
  Run();
  EXPECT_EQ(Sent(), "hi\x1b\r");
}

// A macro sent to a line that takes nothing waits for room; Esc, Alt-X or Alt-H then stops it
// and a box says so. Alt-X and Alt-H then do what they do: the exit question is asked (N keeps
// the program going), the line is hung up.
TEST_F(MacrosTest, AMacroToALineThatTakesNothingStopsOnEscAltXOrAltH) {
  const struct {
    uint8_t scan;  // 0: Esc
    const char* reason;
    const char* next_box;  // what the key after the box's finds on the screen
  } kCases[] = {
      {0, "Esc was pressed.", nullptr},
      {scan::kAltX, "Alt-X was pressed.", "Exit Harbelin (Y/n)?"},
      {scan::kAltH, "Alt-H was pressed.", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reason);
    line_->carrier = true;
    line_->send_room = 0;
    // The ring and what the UART holds back fill up.
    for (int round = 0; round < 1000 && com_tx_ready(); ++round) {
      while (com_tx_ready()) com_tx('.');
      uart_->Pump();
    }
    ASSERT_FALSE(com_tx_ready());
    console_.Extended(scan::ShiftF(3));
    bool typed = false;
    console_.on_wait = [&] {
      if (std::exchange(typed, true)) return;
      if (c.scan == 0) {
        console_.Key(27);
      } else {
        console_.Extended(c.scan);
      }
      console_.Key(' ');  // closes the box
      if (c.next_box != nullptr) console_.Type("n");
    };
    const int modem_changes = line_->modem_changes;
    const size_t keys_before = KeysRead();
    Run();
    console_.on_wait = nullptr;
    ASSERT_GE(KeysRead(), keys_before + (c.next_box != nullptr ? 2 : 1));
    const size_t box_key = KeysRead() - (c.next_box != nullptr ? 2 : 1);
    const std::string box = ScreenAtKey(box_key);
    EXPECT_NE(box.find("Sending macro 3 stopped."), std::string::npos) << box;
    EXPECT_NE(box.find(c.reason), std::string::npos) << box;
    if (c.next_box != nullptr) {
      const std::string next = ScreenAtKey(box_key + 1);
      EXPECT_NE(next.find(c.next_box), std::string::npos) << next;
      EXPECT_FALSE(TheTerminal.ExitRequested);
    }
    // Alt-H hangs up: DTR drops and comes back.
    EXPECT_EQ(line_->modem_changes > modem_changes, c.scan == scan::kAltH);
    EXPECT_EQ(WindowDepth(), 0);
    EXPECT_EQ(console_.PendingKeys(), 0u);
    line_->send_room = SIZE_MAX;
    uart_->Pump();
  }
}

TEST_F(MacrosTest, MacroNumbersOutsideOneToTenSendNothing) {
  WriteWholeFile("t.scr", "#MCRO 3\n#MCRO 0\n#MCRO 11\n#MCRO -1\n#MCRO 3 \n#MCRO 2");
  StartScript("t");
  TerminalPass();
  EXPECT_EQ(Sent(), "ATDTHarbor Light\r\x1b[2J");
}

TEST_F(MacrosTest, AMissingOrShortMacroFileShowsABoxAndSendsNothing) {
  WriteWholeFile("harbelin.mac", MacroFile().substr(0, 150));  // macros 1 and 2 whole
  console_.Extended(scan::ShiftF(3));
  console_.Key(' ');  // closes the box
  console_.Extended(scan::ShiftF(2));
  Run();
  EXPECT_EQ(Sent(), "\x1b[2J");
  ASSERT_EQ(KeysRead(), 5u);
  EXPECT_NE(ScreenAtKey(2).find("Cannot read macro 3 from harbelin.mac"), std::string::npos);
  fs::remove("harbelin.mac");
  console_.Extended(scan::ShiftF(1));
  console_.Key(' ');
  Run();
  EXPECT_EQ(Sent(), "");
  EXPECT_NE(ScreenAtKey(KeysRead() - 1).find("File not found"), std::string::npos);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(MacrosTest, TheEditorWritesBackExactlyTheRecordEdited) {
  const std::string before = MacroFile();
  console_.Extended(scan::kAltM);
  console_.Extended(scan::kDown);
  console_.Extended(scan::kDown);
  console_.Type("\r");
  console_.Type(std::string(12, '\b') + "ATDT$BOARD 9~m\r");  // 12 rubs out the old text
  console_.Key(27);
  Run();
  EXPECT_EQ(WindowDepth(), 0);
  // The menu as first shown, and the field on the macro's own place in it.
  ASSERT_GE(KeysRead(), 8u);
  const std::string menu = ScreenAtKey(2);
  EXPECT_EQ(menu.substr(81 * 6 + 5, 8), "[Macros]");
  EXPECT_EQ(menu.substr(81 * 7 + 5, 12), " 1. Hello~m ");
  EXPECT_EQ(menu.substr(81 * 16 + 5, 12), "10. $Board  ");
  const std::string field = ScreenAtKey(7);
  EXPECT_EQ(field.substr(81 * 9 + 9, 14), "ATDT$BOARD~m\xb2\xb2");
  // Record 3 changed; every other byte of the file is as it was.
  const std::string after = MacroFile();
  ASSERT_EQ(after.size(), 600u);
  EXPECT_EQ(after.substr(0, 120), before.substr(0, 120));
  EXPECT_EQ(after.substr(180), before.substr(180));
  MacroText text;
  ASSERT_TRUE(ReadMacro(3, text).ok());
  EXPECT_EQ(text, "ATDT$BOARD 9~m");
  // The new text is what Shift-F3 sends from now on.
  console_.Extended(scan::ShiftF(3));
  Run();
  EXPECT_EQ(Sent(), "ATDTHarbor Light 9\r");
}

TEST_F(MacrosTest, TheEditorKeepsFiftyNineCharactersAndTheSpaceBarChoosesTheLast) {
  console_.Extended(scan::kAltM);
  console_.Type("\r" + std::string(8, '\b') + std::string(60, 'x') + "\r");  // item 1
  console_.Type(" \b\b\b\b\b\b\bten\r");                                     // item 10
  console_.Key(27);
  Run();
  MacroText text;
  ASSERT_TRUE(ReadMacro(1, text).ok());
  EXPECT_EQ(text.str(), std::string(59, 'x'));
  ASSERT_TRUE(ReadMacro(10, text).ok());
  EXPECT_EQ(text, "ten");
  EXPECT_EQ(Sent(), "");
}

TEST_F(MacrosTest, TheEditorWithoutAMacroFileShowsABox) {
  fs::remove("harbelin.mac");
  console_.Extended(scan::kAltM);
  console_.Key(' ');
  Run();
  EXPECT_NE(ScreenAtKey(KeysRead() - 1).find("Cannot read the macros of harbelin.mac"),
            std::string::npos);
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_FALSE(fs::exists("harbelin.mac"));
}

}  // namespace
}  // namespace harbelin
