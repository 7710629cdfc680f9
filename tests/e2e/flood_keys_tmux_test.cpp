// Keys typed while a board floods the line, with the real binary in tmux: they reach the board
// in the middle of the flood, not once it is over.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harbelin_tmux_fixture.h"
#include "support/loopback.h"

namespace harbelin {
namespace {

// A raw TCP board that, once it reads "~", sends kFlood bytes of text as fast as the line takes
// them, then "flood over"; it notes how much of the flood it had sent when each "k" arrived. So
// fast a board keeps the terminal's receive ring full for the whole flood: only a terminal that
// looks at the keyboard between its bytes, not only when the ring runs dry, sees a key before
// the end.
class FloodingBoard {
 public:
  static constexpr size_t kFlood = 64 << 20;

  FloodingBoard() : listener_(ListenOnLoopback(&port_)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~FloodingBoard() {
    stop_ = true;
    thread_.join();
  }
  FloodingBoard(const FloodingBoard&) = delete;
  FloodingBoard& operator=(const FloodingBoard&) = delete;

  std::string Line() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
  std::vector<size_t> KeysAt() const {
    std::lock_guard lock(mutex_);
    return keys_at_;
  }

 private:
  // Waits for the descriptor's events for a moment; false once the test is over.
  bool Ready(int fd, short events, short* revents) const {
    pollfd p{fd, events, 0};
    while (!stop_) {
      if (poll(&p, 1, 50) > 0) {
        *revents = p.revents;
        return true;
      }
    }
    return false;
  }

  void Serve() {
    short revents = 0;
    if (!Ready(listener_.get(), POLLIN, &revents)) return;
    const UniqueFd caller(accept(listener_.get(), nullptr, nullptr));
    fcntl(caller.get(), F_SETFL, O_NONBLOCK);
    std::string chunk;
    while (chunk.size() < 64 * 1024)
      chunk += "flood text flood text flood text flood text flood\r\n";
    const std::string end = "flood over\r\n";
    size_t sent = 0;
    bool flooding = false;
    while (sent < kFlood + end.size()) {
      if (!Ready(caller.get(), static_cast<short>(POLLIN | (flooding ? POLLOUT : 0)), &revents)) {
        return;
      }
      if (revents & POLLIN) {
        char got[256];
        const ssize_t n = recv(caller.get(), got, sizeof got, 0);
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
          if (got[i] == '~') flooding = true;
          if (got[i] == 'k' && flooding) {
            std::lock_guard lock(mutex_);
            keys_at_.push_back(sent);
          }
        }
      }
      if (flooding && (revents & POLLOUT)) {
        const std::string& piece = sent < kFlood ? chunk : end;
        const size_t left =
            sent < kFlood ? std::min(piece.size(), kFlood - sent) : kFlood + end.size() - sent;
        const size_t from = sent < kFlood ? 0 : sent - kFlood;
        const ssize_t n = send(caller.get(), piece.data() + from, left, MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<size_t>(n);
      }
    }
    // The keys that come after the flood are noted too, as having come at its end.
    while (Ready(caller.get(), POLLIN, &revents)) {
      char got[256];
      const ssize_t n = recv(caller.get(), got, sizeof got, 0);
      if (n <= 0) return;
      std::lock_guard lock(mutex_);
      keys_at_.insert(keys_at_.end(), std::count(got, got + n, 'k'), sent);
    }
  }

  uint16_t port_ = 0;
  UniqueFd listener_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<size_t> keys_at_;
  std::thread thread_;
};

TEST_F(HarbelinTmuxTest, KeysTypedDuringAFloodReachTheBoardWhileItFloods) {
  FloodingBoard board;
  Start(board.Line());
  ASSERT_TRUE(PassSplash());
  pane_->Keys("~");
  ASSERT_TRUE(pane_->WaitForText("flood text")) << pane_->History();
  for (int i = 0; i < 3; ++i) pane_->Keys("k");
  // The flood takes some seconds under the sanitizers: the board's end shows on the last row.
  ASSERT_TRUE(WaitUntil([&] { return Contains(pane_->Row(24), "flood over"); }, 120'000))
      << pane_->History();
  ASSERT_TRUE(WaitUntil([&] { return board.KeysAt().size() == 3; })) << board.KeysAt().size();
  for (const size_t at : board.KeysAt()) EXPECT_LT(at, FloodingBoard::kFlood);
}

}  // namespace
}  // namespace harbelin
