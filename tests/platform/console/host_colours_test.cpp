// The host terminal's colours without a terminal: the nearest of the 256-colour palette, colour
// numbers of direct colour, and the terminal types asked for 24-bit colour.
#include "platform/console/host_colours.h"

#include <gtest/gtest.h>

namespace harbelin {
namespace {

constexpr TrueColour Rgb(uint8_t red, uint8_t green, uint8_t blue) {
  return TrueColour{red, green, blue, true};
}

TEST(HostColours, TheNearestOfThe256IsTheCubeOrTheGreyRamp) {
  const struct {
    TrueColour colour;
    int expected;
  } cases[] = {
      {Rgb(0, 0, 0), 16},        {Rgb(255, 255, 255), 231}, {Rgb(255, 0, 0), 196},
      {Rgb(95, 135, 175), 67},   {Rgb(255, 114, 0), 202},   {Rgb(255, 115, 0), 208},
      {Rgb(48, 0, 115), 54},     {Rgb(128, 128, 128), 244}, {Rgb(8, 8, 8), 232},
      {Rgb(238, 238, 238), 255}, {Rgb(250, 250, 250), 231}, {Rgb(1, 2, 3), 16},
      {Rgb(215, 215, 0), 184},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int{c.colour.red} << "," << int{c.colour.green} << "," << int{c.colour.blue});
    EXPECT_EQ(NearestXterm256(c.colour), c.expected);
  }
  // Every colour of the palette past the sixteen is its own nearest.
  for (int n = 16; n < 256; ++n) EXPECT_EQ(NearestXterm256(Xterm256Colour(n)), n) << n;
}

TEST(HostColours, DirectColourNumbersStayClearOfThePalette) {
  EXPECT_EQ(DirectColour(Rgb(0x12, 0x34, 0x56), 16), 0x123456);
  EXPECT_EQ(DirectColour(Rgb(0, 0, 16), 16), 16);
  EXPECT_EQ(DirectColour(Rgb(0, 0, 15), 16), 0x00010F);  // would be palette colour 15
  EXPECT_EQ(DirectColour(Rgb(0, 0, 0), 8), 0x000100);
  EXPECT_EQ(DirectColour(Rgb(0, 0, 8), 8), 8);
}

TEST(HostColours, TheTerminalTypesOfDirectColour) {
  EXPECT_TRUE(SaysTrueColour("truecolor"));
  EXPECT_TRUE(SaysTrueColour("24bit"));
  EXPECT_FALSE(SaysTrueColour(nullptr));
  EXPECT_FALSE(SaysTrueColour(""));
  EXPECT_FALSE(SaysTrueColour("yes"));
  EXPECT_EQ(DirectColourTypes("xterm-256color"),
            (std::vector<std::string>{"xterm-direct16", "xterm-direct"}));
  EXPECT_EQ(DirectColourTypes("tmux-256color"),
            (std::vector<std::string>{"tmux-direct16", "tmux-direct"}));
  EXPECT_EQ(DirectColourTypes("xterm"),
            (std::vector<std::string>{"xterm-direct16", "xterm-direct"}));
  EXPECT_EQ(DirectColourTypes("rxvt-color"),
            (std::vector<std::string>{"rxvt-direct16", "rxvt-direct"}));
  EXPECT_TRUE(DirectColourTypes("-256color").empty());
}

}  // namespace
}  // namespace harbelin
