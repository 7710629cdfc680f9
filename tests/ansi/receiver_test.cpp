// Plain text taken in runs, as the terminal takes it from the ring, comes to what the same bytes
// taken one at a time come to: the same cells, cursor and colour, and the same bytes in the sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ansi/ansi_harness.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

void ExpectSameScreen(const Screen& runs, const Screen& one) {
  for (int row = 1; row <= one.Rows(); ++row) {
    for (int col = 1; col <= Screen::kColumns; ++col) {
      ASSERT_EQ(runs.Get(col, row), one.Get(col, row)) << "column " << col << ", row " << row;
    }
  }
  EXPECT_EQ(runs.CursorColumn(), one.CursorColumn());
  EXPECT_EQ(runs.CursorRow(), one.CursorRow());
  EXPECT_EQ(runs.attr, one.attr);
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(ReceiverRuns, TakePlainTextAsTakingEachByteAlone) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte.push_back(static_cast<char>(b));
  const std::vector<std::string> streams = {
      // Lines longer than the window, with no line ends: wraps and scrolls inside runs.
      Repeat("The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs. ", 90),
      // Text between every kind of control byte, tabs and the download triggers' last bytes
      // among them.
      Repeat("ab\tcd\x01\x16\x11"
             "ef\x08gh\r\nij\x07kl\x0cmn\0op\x1bXqr\x1b[1;31mst\x1b[5Cuv\x1b[0m"s,
             40),
      // A sequence whose bytes are plain text, broken off by ESC; CP437 art.
      Repeat("\x1b[12;40H\xb0\xb1\xb2\xdb\x1b[1;3\x1b[44m\xdc\xdf text \x1b[s\x1b[u"s, 60),
      Repeat(every_byte, 8),
  };
  for (size_t i = 0; i < streams.size(); ++i) {
    for (size_t run : {2u, 16u, 4096u}) {
      SCOPED_TRACE("stream " + std::to_string(i) + ", runs of " + std::to_string(run));
      Screen one(25), runs(25);
      one.SetWindow(5, 3, 60, 20);
      runs.SetWindow(5, 3, 60, 20);
      AnsiHarness by_byte(one), by_runs(runs);
      by_byte.Feed(streams[i]);
      by_runs.FeedRuns(streams[i], run);
      ExpectSameScreen(runs, one);
      EXPECT_TRUE(by_runs.capture == by_byte.capture);
    }
  }
}

}  // namespace
}  // namespace harbelin
