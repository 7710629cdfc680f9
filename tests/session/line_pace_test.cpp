// The pace of line speed emulation against a clock the test moves: how many bytes it lets go at
// each moment, for a reader that takes all it may.
#include "session/line_pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace harbelin {
namespace {

struct Paced {
  size_t taken = 0;
  double most_ahead = 0;  // bytes beyond what the line would have carried since the first one
};

// A reader that always has bytes and takes every byte due, looking every `tick_ms` or, with 0,
// when MsToNext says, for duration_ms.
Paced TakeAll(uint32_t bps, int64_t duration_ms, int tick_ms) {
  LinePace pace;
  const int64_t start = 1000;
  pace.SetSpeed(bps, start);
  Paced run;
  for (int64_t now = start; now < start + duration_ms;) {
    const size_t due = pace.Due(now);
    pace.Taken(due);
    run.taken += due;
    const double carried = static_cast<double>(now - start) * bps / 10000.0;
    run.most_ahead = std::max(run.most_ahead, static_cast<double>(run.taken) - carried);
    now += tick_ms > 0 ? tick_ms : std::max(1, pace.MsToNext(now));
  }
  return run;
}

TEST(LinePaceTest, BytesGoAtTheLinesSpeedNeverAheadOfIt) {
  struct Case {
    uint32_t bps;
    int tick_ms;
  };
  for (const Case c : {Case{300, 1}, Case{2400, 1}, Case{2400, 0}, Case{9600, 3}, Case{38400, 0},
                       Case{115200, 1}, Case{115200, 0}}) {
    SCOPED_TRACE(std::to_string(c.bps) + " bps, tick " + std::to_string(c.tick_ms));
    const Paced run = TakeAll(c.bps, 10000, c.tick_ms);
    const double expected = c.bps;  // 10 s of 10-bit bytes
    EXPECT_NEAR(static_cast<double>(run.taken), expected, expected * 0.002 + 2);
    // The first byte at once, and a look late by a slice at most catches up on its own time.
    EXPECT_LE(run.most_ahead, 1 + c.bps * LinePace::kSliceMs / 10000.0 + 1) << run.most_ahead;
  }
}

TEST(LinePaceTest, AQuietLineGetsNoBurstAfterwards) {
  LinePace pace;
  pace.SetSpeed(2400, 0);
  pace.Taken(pace.Due(0));
  // Ten seconds without a byte to take, then a flood: only the slack's worth goes at once.
  const size_t burst = pace.Due(10000);
  EXPECT_GE(burst, 1u);
  EXPECT_LE(burst, 1 + 2400 * LinePace::kSlackMs / 10000);
  pace.Taken(burst);
  EXPECT_EQ(pace.Due(10000), 0u);
  const int wait = pace.MsToNext(10000);
  EXPECT_GE(wait, LinePace::kSliceMs);
  EXPECT_GE(pace.Due(10000 + wait), 1u);
}

TEST(LinePaceTest, ASpeedChangeHoldsFromTheNextByteAndZeroIsNoLimit) {
  LinePace pace;
  pace.SetSpeed(300, 0);
  pace.Taken(pace.Due(0));
  EXPECT_EQ(pace.Due(20), 0u);  // a byte at 300 bps takes 33 ms
  pace.SetSpeed(38400, 20);
  size_t taken = 0;
  for (int64_t now = 20; now <= 1020; ++now) {
    const size_t due = pace.Due(now);
    pace.Taken(due);
    taken += due;
  }
  EXPECT_NEAR(static_cast<double>(taken), 3840, 2);
  pace.SetSpeed(0, 1020);
  EXPECT_EQ(pace.Due(1020), std::numeric_limits<size_t>::max());
  EXPECT_EQ(pace.MsToNext(1020), 0);
}

}  // namespace
}  // namespace harbelin
