// A call through a modem emulator on an ip232 line: its carrier detect and our DTR travel
// in-band, so Alt-H hangs it up and its lost carrier ends and books the call.
#include "harbelin_tmux_fixture.h"
#include "support/ip232_emulator.h"

namespace harbelin {
namespace {

TEST_F(DialingTmuxTest, AltHDropsDtrToTheEmulatorAndItsLostCarrierBooksTheCall) {
  ASSERT_TRUE(MakeConfig([](ConfigRecord& c) {
    c.StatusLine = true;
    c.KeepLog = true;
  }));
  Ip232Emulator modem;
  PutDirectory({Board("Emulated Board", "555-0199")});
  Start("ip232:" + modem.address());
  ASSERT_TRUE(PassSplash());
  ASSERT_TRUE(modem.WaitUntil([&] { return modem.DtrChanges() == "1"; })) << modem.DtrChanges();
  pane_->Keys("M-d");
  ASSERT_TRUE(DirectoryShown());
  pane_->Keys("Enter");
  ASSERT_TRUE(modem.WaitUntil([&] { return Contains(modem.Received(), "555-0199\r"); }))
      << modem.Received();
  // Without carrier the line is not on line, whatever the connection.
  EXPECT_FALSE(pane_->Row(25).starts_with(kStatusHead)) << pane_->Row(25);

  modem.SetCarrier(true);
  modem.SendRaw("\r\nCONNECT 2400\r\n");
  ASSERT_TRUE(WaitUntil([&] { return !Contains(pane_->Row(1), "[Dialing Directory]"); }))
      << pane_->History();
  EXPECT_TRUE(WaitUntil([&] { return pane_->Row(25).starts_with(kStatusHead); }))
      << pane_->History();
  modem.SendRaw("Welcome to the emulated board\r\n");
  ASSERT_TRUE(pane_->WaitForText("Welcome to the emulated board")) << pane_->History();

  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // a call of a second or more
  pane_->Keys("M-h");
  // The emulator hears DTR drop and drops carrier, which ends the call.
  ASSERT_TRUE(modem.WaitUntil([&] { return modem.DtrChanges().starts_with("10"); }))
      << modem.DtrChanges();
  std::string log;
  ASSERT_TRUE(WaitUntil([&] {
    log = ReadWholeFile(dir_ / "harbelin.log");
    return Contains(log, "Disconnected, elapsed time ");
  })) << log
      << pane_->History();
  const std::vector<std::string> lines = SplitLines(log);
  ASSERT_EQ(lines.size(), 2u) << log;
  EXPECT_TRUE(Contains(lines[0], ":  Connected to Emulated Board")) << lines[0];
  const int seconds = Seconds(lines[1].substr(lines[1].size() - 9, 8));
  EXPECT_GE(seconds, 1) << lines[1];
  EXPECT_TRUE(WaitUntil([&] {
    return static_cast<int>(Real48Seconds(Entry(0).TotalTime)) == seconds;
  })) << Real48Seconds(Entry(0).TotalTime);
  EXPECT_TRUE(WaitUntil([&] { return !pane_->Row(25).starts_with(kStatusHead); }))
      << pane_->Row(25);
}

}  // namespace
}  // namespace harbelin
