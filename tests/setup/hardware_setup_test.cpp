#include "setup/hardware_setup.h"

#include <gtest/gtest.h>

#include <functional>

#include "setup/setup_fixture.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

using HardwareSetupTest = SetupTest;

std::array<uint8_t, kConfigRecordSize> Image(const ConfigRecord& config) {
  std::array<uint8_t, kConfigRecordSize> image{};
  EncodeConfig(config, image);
  return image;
}

TEST_F(HardwareSetupTest, EachItemTakesOnlyItsKeysAndChangesOnlyItsField) {
  struct Case {
    std::string keys;  // the menu's hot letter and the answers; Esc then ends the sub-screen
    std::function<void(ConfigRecord&)> change;
  };
  const Case cases[] = {
      // 5 is refused; Alt-M, whose scan code 50 reads as "2", is no typed 2.
      {"p5\0\x32"s
       "3",
       [](ConfigRecord& c) { c.Port = 3; }},
      {"b4"
       "9",
       [](ConfigRecord& c) { c.Baud = 9600; }},
      {"b3", [](ConfigRecord& c) { c.Baud = 300; }},
      {"B1", [](ConfigRecord& c) { c.Baud = 1200; }},
      {"d97", [](ConfigRecord& c) { c.DataBits = 7; }},
      // End, whose scan code 79 reads as "O", is no typed O; a lower-case e is stored as E.
      {"a\0Oe"s, [](ConfigRecord& c) { c.Parity = 'E'; }},
      {"ao", [](ConfigRecord& c) { c.Parity = 'O'; }},
      {"s32", [](ConfigRecord& c) { c.StopBits = 2; }},
      // The 2 that answered the port is not taken as the stop bits' answer.
      {"p2s1", [](ConfigRecord& c) { c.Port = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Config() = DefaultConfig();
    Config().Port = 1;
    ConfigRecord want = Config();
    c.change(want);
    console.Type(c.keys + "\x1b");
    HardwareSetup();
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(Image(Config()), Image(want));
    // Esc closed the menu too: the screen is as it was.
    EXPECT_EQ(WindowDepth(), 0);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Text(row), std::string(80, '.'));
  }
}

TEST_F(HardwareSetupTest, ThePortIsAskedAgainAfterAWrongKeyTheDataBitsSayNothing) {
  const std::string port = "     What port is your modem installed on? (1-4): ";
  console.Type("p5");
  console.Type("4\x1b");
  HardwareSetup();
  // When 4 was read, the prompt stood twice in the one-line window, wrapped: the second
  // half of the second one is what is left on the line.
  const std::string twice = port + port;
  EXPECT_EQ(PromptAtKey(2), twice.substr(71) + std::string(142 - twice.size(), ' '));
  EXPECT_EQ(PromptAtKey(3), port + std::string(71 - port.size(), ' '));
  // The menu, on top of the screen at column 10, row 6, in the menu colours.
  EXPECT_EQ(Cells(console.at_keys[0], 6, 10, 21), "\xD6[Hardware]\xC4");
  EXPECT_EQ(console.at_keys[0].Get(11, 7).attr, Config().MenuBarColor);
  // The prompt window: style 6, white on blue, from column 3, row 21 to column 75, row 23.
  EXPECT_EQ(Cells(console.at_keys[1], 21, 3, 4), "\xD6\xC4");
  EXPECT_EQ(Cells(console.at_keys[1], 23, 74, 76), "\xCD\xBE.");
  EXPECT_EQ(console.at_keys[1].Get(4, 22).attr, 0x1F);

  const std::string bits = "     How many data bits (7/8)? ";
  console.Type("d9x8\x1b");
  HardwareSetup();
  EXPECT_EQ(Config().DataBits, 8);
  const size_t last = console.at_keys.size();
  for (size_t at : {last - 3, last - 2}) {  // reading x and 8: nothing written since
    EXPECT_EQ(Cells(console.at_keys[at], 22, 4, 74), bits + std::string(71 - bits.size(), ' '));
  }
}

}  // namespace
}  // namespace harbelin
