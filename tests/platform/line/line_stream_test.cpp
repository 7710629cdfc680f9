// The byte stream of a one-descriptor line against a board that stops reading: a real pty (a
// serial device's tty) and a real TCP connection on the loopback.
#include "platform/line/line_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/unique_fd.h"
#include "support/loopback.h"

namespace harbelin {
namespace {

// The program's end of a line and the board's.
struct Ends {
  UniqueFd line, board;
};

Ends Pty() {
  Ends ends;
  ends.board.Reset(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (!ends.board || grantpt(ends.board.get()) != 0 || unlockpt(ends.board.get()) != 0) return {};
  ends.line.Reset(open(ptsname(ends.board.get()), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  termios raw{};
  if (!ends.line || tcgetattr(ends.line.get(), &raw) != 0) return {};
  cfmakeraw(&raw);
  if (tcsetattr(ends.line.get(), TCSANOW, &raw) != 0) return {};
  return ends;
}

Ends Tcp() {
  uint16_t port = 0;
  UniqueFd listener = ListenOnLoopback(&port);
  Ends ends;
  ends.line.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (!listener || !ends.line ||
      connect(ends.line.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    return {};
  }
  ends.board.Reset(accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  fcntl(ends.line.get(), F_SETFL, O_NONBLOCK);
  return ends;
}

std::string Pattern(size_t n) {
  std::string text(n, '\0');
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

// A board that reads nothing until the kernel's buffers are full, then reads again: the line
// stays up and every byte arrives, in order.
class LineStreamTest : public ::testing::TestWithParam<Ends (*)()> {};

TEST_P(LineStreamTest, AFullSendBufferIsNoLostLine) {
  Ends ends = GetParam()();
  ASSERT_TRUE(ends.line && ends.board);
  LineStream stream(std::move(ends.line));
  const std::string text = Pattern(16 * 1024 * 1024);
  size_t sent = 0;
  while (sent < text.size()) {
    const size_t n =
        stream.Send(reinterpret_cast<const uint8_t*>(text.data()) + sent, text.size() - sent);
    if (n == 0) break;
    sent += n;
  }
  ASSERT_LT(sent, text.size()) << "the buffers never filled";
  EXPECT_TRUE(stream.open());

  std::string received;
  char buf[64 * 1024];
  while (received.size() < text.size()) {
    pollfd fds[2] = {stream.PollFd(sent < text.size()), {ends.board.get(), POLLIN, 0}};
    ASSERT_GT(poll(fds, 2, 5000), 0) << received.size() << " of " << text.size();
    if (fds[0].revents & POLLOUT) {
      sent += stream.Send(reinterpret_cast<const uint8_t*>(text.data()) + sent, text.size() - sent);
    }
    const ssize_t got = read(ends.board.get(), buf, sizeof buf);
    if (got > 0) received.append(buf, static_cast<size_t>(got));
    ASSERT_TRUE(stream.open());
  }
  EXPECT_TRUE(received == text) << received.size();
}

INSTANTIATE_TEST_SUITE_P(Lines, LineStreamTest, ::testing::Values(&Pty, &Tcp),
                         [](const auto& param) { return param.index == 0 ? "Pty" : "Tcp"; });

}  // namespace
}  // namespace harbelin
