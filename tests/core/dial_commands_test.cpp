// Dialling from the terminal: Alt-D and the menu's Dial open the directory; a connection made
// there starts the call's clock, is logged and starts the board's script, and F6 then sends that
// board's password.
#include <array>

#include "core/terminal_fixture.h"
#include "session/hooks.h"
#include "support/fake_modem.h"
#include "ui/text_helpers.h"

namespace harbelin {
namespace {

class DialCommandsTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    com_deinstall();
    auto modem = std::make_unique<FakeModem>();
    modem_ = modem.get();
    line_ = modem_;
    uart_ = std::make_unique<ComTestUart>(com_attach_uart(2, std::move(modem)));
    uint16_t result = 0;
    ASSERT_EQ(com_install(2, result), 0);
    console_.on_wait = [this] { uart_->Pump(); };
    Config().KeepLog = true;
    Config().SoundOn = false;
    DirectoryFileName = "harbelin.DIR";
    DialEntry board = EmptyEntry();
    board.Name = "Board One";
    board.Number = "555-0101";
    board.Password = "secret";
    board.Script = "LOGON";
    std::array<uint8_t, kDialEntrySize> image{};
    std::string file;
    for (size_t i = 0; i < kDirectoryEntries; ++i) {
      EncodeDialEntry(i == 0 ? board : EmptyEntry(), image);
      file.append(image.begin(), image.end());
    }
    WriteWholeFile("harbelin.dir", file);
  }
  void TearDown() override {
    Hooks.StartScript = nullptr;
    TerminalTest::TearDown();
  }
  FakeModem* modem_ = nullptr;
};

TEST_F(DialCommandsTest, AConnectionFromTheDirectoryIsTimedLoggedAndStartsTheScript) {
  WriteWholeFile("logon.scr", "#WAIT name?\r\n");
  std::vector<std::string> started;
  Hooks.StartScript = [&](const std::string& stem) { started.push_back(stem); };
  console_.SetTime(DateTime{1993, 5, 7, 9, 5, 3});
  ResetTickCount();
  console_.Advance(60'000);  // a minute on the clock of the last call
  modem_->answers = {"\r\nCONNECT 2400\r\n"};
  console_.Extended(scan::kAltD);  // Alt-D, then Enter on entry 1
  console_.Type("\r");
  Run();
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-0101"}));
  EXPECT_EQ(CurrentRecord, 0);
  EXPECT_LT(TickCount(), 40);  // restarted: the loop idled a second since, a minute is 1092
  EXPECT_EQ(ReadWholeFile("harbelin.log"),
            "05/07/93  9:06:03:  Connected to Board One at 2400\r\n");
  EXPECT_EQ(started, (std::vector<std::string>{"LOGON"}));
  EXPECT_EQ(WindowDepth(), 0);

  Sent();
  console_.Extended(scan::kF6);  // F6
  Run();
  EXPECT_EQ(Sent(), "secret\r");
}

TEST_F(DialCommandsTest, WithoutKeepLogOrAScriptFileNothingIsLoggedOrStarted) {
  Config().KeepLog = false;
  bool started = false;
  Hooks.StartScript = [&](const std::string&) { started = true; };
  modem_->answers = {"\r\nCONNECT 2400\r\n"};
  console_.Extended(scan::kAltD);
  console_.Type("\r");
  Run();
  EXPECT_EQ(CurrentRecord, 0);
  EXPECT_FALSE(FileExists("harbelin.log"));
  EXPECT_FALSE(started);
}

TEST_F(DialCommandsTest, TheMenusDialOpensTheDirectory) {
  console_.Extended(scan::kF10);  // F10, then Dial; Esc leaves the directory, then the bar
  console_.Type("D\x1b\x1b");
  Run();
  bool shown = false;
  for (const std::string& row : console_.top_row_at_key) {
    shown |= row.find("[Dialing Directory]") != std::string::npos;
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_TRUE(modem_->dials.empty());
}

}  // namespace
}  // namespace harbelin
