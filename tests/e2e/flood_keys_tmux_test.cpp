// Keys typed while a board floods the line, with the real binary in tmux: they reach the board
// in the middle of the flood, not once it is over.
#include <string>

#include "harbelin_tmux_fixture.h"

namespace harbelin {
namespace {

// The board: once it reads "~" it sends 64 MiB of text and then "flood over"; each "k" that
// arrives meanwhile adds to KEYS_FILE how many bytes of the flood it had sent by then.
constexpr const char* kFloodingBoard = R"(
import os, sys, threading
total, sent = 64 << 20, [0]
while os.read(0, 1) != b"~":
    pass
def keys():
    while (got := os.read(0, 64)):
        for _ in range(got.count(b"k")):
            with open(sys.argv[1], "a") as f:
                f.write("%d\n" % sent[0])
threading.Thread(target=keys, daemon=True).start()
chunk = (b"flood text flood text flood text flood text flood text flood\r\n") * 1024
while sent[0] < total:
    os.write(1, chunk)
    sent[0] += len(chunk)
os.write(1, b"flood over\r\n")
while os.read(0, 64):
    pass
)";

TEST_F(HarbelinTmuxTest, KeysTypedDuringAFloodReachTheBoardWhileItFloods) {
  const std::filesystem::path keys_file = dir_ / "keys-at";
  board_.emplace();
  board_->RunForCallers({"python3", "-c", kFloodingBoard, keys_file.string()});
  Start(TcpLine());
  ASSERT_TRUE(PassSplash());
  pane_->Keys("~");
  ASSERT_TRUE(pane_->WaitForText("flood text")) << pane_->History();
  for (int i = 0; i < 3; ++i) pane_->Keys("k");
  // The flood takes some seconds under the sanitizers: the board's end shows on the last row.
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(24), "flood over"); }, 120'000))
      << pane_->History();
  const std::vector<std::string> counts = SplitLines(ReadWholeFile(keys_file));
  ASSERT_EQ(counts.size(), 3u) << ReadWholeFile(keys_file);
  for (const std::string& count : counts) EXPECT_LT(std::stoll(count), 64ll << 20) << count;
}

}  // namespace
}  // namespace harbelin
