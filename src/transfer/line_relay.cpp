#include "transfer/line_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <vector>

#include "platform/dos/dos_system.h"
#include "platform/pc/io_ports.h"
#include "platform/unique_fd.h"
#include "platform/wake.h"
#include "serial/com.h"

namespace harbelin {
namespace {

// Bytes taken from the receive ring and not yet given to the program; more wait in the ring.
constexpr size_t kToProgramLimit = 16 * 1024;
constexpr size_t kReadChunk = 16 * 1024;
constexpr int kCarrierCheckMs = 1000;
// Without a process descriptor to wake the wait, the program's end is looked for this often.
constexpr int kExitCheckMs = 100;
// What the program wrote last may take this long to go out before the line is given back.
constexpr int kFinalSendMs = 5000;
constexpr int kTransmitWaitMs = 50;

class Relay {
 public:
  Relay(int pid, int io)
      : pid_(pid), io_(io), process_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}

  int Run() {
    const bool had_carrier = com_carrier();
    bool hung_up = false;
    for (;;) {
      const bool moved = Move();
      if (std::optional<int> status = Reaped()) {
        Finish();
        return *status;
      }
      if (!hung_up && had_carrier && !com_carrier()) {
        kill(pid_, SIGHUP);
        hung_up = true;
      }
      if (!moved) Wait();
    }
  }

 private:
  // Everything that can move without waiting; whether anything did.
  bool Move() {
    bool moved = false;
    while (to_program_.size() < kToProgramLimit && !com_rx_empty()) {
      to_program_.push_back(com_rx());
      moved = true;
    }
    if (!to_program_.empty()) {
      const ssize_t n =
          send(io_, to_program_.data(), to_program_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        to_program_.erase(to_program_.begin(), to_program_.begin() + n);
        moved = true;
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        to_program_.clear();  // the program closed its input: what it would have read is lost
      }
    }
    if (to_line_.empty() && output_open_) ReadProgram();
    while (sent_ < to_line_.size() && com_tx_ready()) {
      com_tx(to_line_[sent_++]);
      moved = true;
    }
    if (sent_ == to_line_.size()) {
      to_line_.clear();
      sent_ = 0;
    }
    return moved;
  }

  void ReadProgram() {
    uint8_t buffer[kReadChunk];
    const ssize_t n = recv(io_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      to_line_.insert(to_line_.end(), buffer, buffer + n);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      output_open_ = false;
    }
  }

  // Blocks until a byte from the line, the program's output or input room, its end, or room in
  // the transmit ring (an interrupt) can move something.
  void Wait() {
    if (!to_line_.empty()) {
      const uint32_t seen = InterruptCount();
      if (!com_tx_ready()) HaltUntilInterrupt(seen, kTransmitWaitMs);
      return;
    }
    pollfd fds[3];
    nfds_t count = 0;
    short io_events = output_open_ ? POLLIN : 0;
    if (!to_program_.empty()) io_events |= POLLOUT;
    if (io_events != 0) fds[count++] = pollfd{io_, io_events, 0};
    if (process_) fds[count++] = pollfd{process_.get(), POLLIN, 0};
    if (to_program_.size() < kToProgramLimit) {
      // Cleared before the last look at the ring, so that a byte after it still wakes the poll.
      ConsumeLineActivity();
      if (!com_rx_empty()) return;
      fds[count++] = pollfd{LineActivityFd(), POLLIN, 0};
    }
    poll(fds, count, process_ ? kCarrierCheckMs : kExitCheckMs);
  }

  std::optional<int> Reaped() {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return std::nullopt;
    if (done < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The program has ended: what it wrote goes to the line, as long as the line takes it.
  void Finish() {
    while (output_open_) {
      const size_t before = to_line_.size();
      ReadProgram();
      if (to_line_.size() == before) break;  // nothing more without waiting
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kFinalSendMs);
    while (sent_ < to_line_.size() && Clock::now() < deadline) {
      const uint32_t seen = InterruptCount();
      while (sent_ < to_line_.size() && com_tx_ready()) com_tx(to_line_[sent_++]);
      if (sent_ < to_line_.size() && !com_tx_ready()) HaltUntilInterrupt(seen, kTransmitWaitMs);
    }
  }

  int pid_, io_;
  UniqueFd process_;
  std::vector<uint8_t> to_program_, to_line_;
  size_t sent_ = 0;
  bool output_open_ = true;
};

}  // namespace

int RunOnTheLine(std::string_view command_line) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  UniqueFd ours(pair[0]), theirs(pair[1]);
  fcntl(ours.get(), F_SETFL, O_NONBLOCK);
  return RunCommandInterpreterOn(command_line, theirs.get(), [&](int pid) {
    theirs.Reset();  // the program holds the only copy now, so its end closes the stream
    return Relay(pid, ours.get()).Run();
  });
}

}  // namespace harbelin
