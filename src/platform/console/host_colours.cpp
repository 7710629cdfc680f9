/*
 * Matches 24-bit colours to what a terminal can show: an entry of the 256-colour palette or a
 * direct colour number. NearestXterm256 takes one candidate from the cube and one from the grey
 * ramp, turns both back into colours with Xterm256Colour and keeps the closer. The functions share
 * only constant tables, so no call depends on an earlier one.
 */
#include "platform/console/host_colours.h"

#include <algorithm>
#include <cstring>

namespace harbelin {
namespace {

constexpr TrueColour kVga[16] = {
    {0, 0, 0, true},     {0, 0, 170, true},    {0, 170, 0, true},    {0, 170, 170, true},
    {170, 0, 0, true},   {170, 0, 170, true},  {170, 85, 0, true},   {170, 170, 170, true},
    {85, 85, 85, true},  {85, 85, 255, true},  {85, 255, 85, true},  {85, 255, 255, true},
    {255, 85, 85, true}, {255, 85, 255, true}, {255, 255, 85, true}, {255, 255, 255, true},
};

constexpr uint8_t kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The cube level (0-5) nearest to a level 0-255: the levels lie 40 apart from 95 on.
int CubeStep(int level) {
  // The limits lie midway between levels: 47 is nearer 0, 48 nearer 95. Further on, 154 gives 119
  // / 40 = 2 (level 135) and 155 gives 3 (level 175).
  if (level < 48) return 0;
  if (level < 115) return 1;
  return (level - 35) / 40;
}

int Distance(TrueColour a, TrueColour b) {
  const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

TrueColour VgaColour(int pc_colour) {
  return kVga[pc_colour & 15];
}

TrueColour Xterm256Colour(int n) {
  if (n >= 232) {
    const auto grey = static_cast<uint8_t>(8 + (n - 232) * 10);
    return TrueColour{grey, grey, grey, true};
  }
  // For example, 208 gives i = 192 and the steps 5, 2 and 0: red 255, green 135, blue 0.
  const int i = n - 16;
  return TrueColour{kCubeLevels[i / 36], kCubeLevels[i / 6 % 6], kCubeLevels[i % 6], true};
}

int NearestXterm256(TrueColour c) {
  const int r = CubeStep(c.red), g = CubeStep(c.green), b = CubeStep(c.blue);
  const int cube = 16 + 36 * r + 6 * g + b;
  const int average = (c.red + c.green + c.blue) / 3;
  // An average of 128 gives step 12, so 244, whose level is 128. White would give step 25, past
  // the ramp's end, hence the limit of 23.
  const int grey = 232 + std::min(23, std::max(0, average - 3) / 10);
  return Distance(c, Xterm256Colour(grey)) < Distance(c, Xterm256Colour(cube)) ? grey : cube;
}

int DirectColour(TrueColour c, int indexed) {
  const int number = c.red * 65536 + c.green * 256 + c.blue;
  // With 16 indexed numbers, a blue of 5 would name a palette entry, so it becomes 261.
  return number < indexed ? number + 256 : number;
}

bool SaysTrueColour(const char* colorterm) {
  return colorterm != nullptr &&
         (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

std::vector<std::string> DirectColourTypes(std::string_view term) {
  for (std::string_view suffix : {"-256color", "-88color", "-16color", "-color"}) {
    if (term.ends_with(suffix)) {
      term.remove_suffix(suffix.size());
      break;
    }
  }
  if (term.empty()) return {};
  const std::string base(term);
  return {base + "-direct16", base + "-direct"};
}

}  // namespace harbelin
