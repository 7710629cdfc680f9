#include "session/terminal_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>

namespace harbelin {
namespace {

// RecentText keeps the last 80 bytes taken, oldest first, whether they came one at a time or in
// a run of any length, wherever in the ring the run begins.
TEST(RecentTextTest, ARunKeepsTheLastEightyBytesAsSingleBytesWould) {
  for (size_t before : {0u, 30u, 79u, 80u}) {
    for (size_t length : {0u, 1u, 50u, 80u, 81u, 200u}) {
      SCOPED_TRACE(std::to_string(before) + " bytes, then a run of " + std::to_string(length));
      ResetTerminalState();
      std::string taken(80, ' ');
      for (size_t i = 0; i < before; ++i) {
        const auto b = static_cast<uint8_t>('a' + i % 26);
        RememberReceived(std::span(&b, 1));
        taken.push_back(static_cast<char>(b));
      }
      std::string run;
      for (size_t i = 0; i < length; ++i) run.push_back(static_cast<char>('0' + i % 10));
      RememberReceived(std::span(reinterpret_cast<const uint8_t*>(run.data()), run.size()));
      taken += run;
      EXPECT_EQ(RecentText(), taken.substr(taken.size() - 80));
    }
  }
}

}  // namespace
}  // namespace harbelin
