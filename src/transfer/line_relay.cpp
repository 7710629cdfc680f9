#include "transfer/line_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/dos/dos_system.h"
#include "platform/fd_io.h"
#include "platform/unique_fd.h"
#include "platform/wake.h"
#include "serial/com.h"
#include "serial/line_wait.h"

namespace harbelin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadChunk = 16 * 1024;
// With a process descriptor the program's end wakes the wait, and so does a change of the
// carrier; the carrier is still looked at this often. Without one the end is looked for often.
constexpr int kCarrierCheckMs = 1000;
constexpr int kExitCheckMs = 100;
// What the program wrote last may take this long to go out before the line is given back.
constexpr int kFinalSendMs = 5000;
// A program told to end has this long before it is killed.
constexpr auto kKillAfter = std::chrono::seconds(2);
// A second Esc this soon after the first ends the program; one alone may be a stray key.
constexpr auto kSecondEscape = std::chrono::seconds(3);

constexpr std::string_view kEscapeAgain = "\r\nPress Esc again to end the transfer.\r\n";
// What goes to the board after the user ended a transfer: its sender or receiver would go on
// for minutes otherwise. Eight CAN abort a ZModem session (two end XModem's), and the
// backspaces wipe them from a prompt that takes them as text.
constexpr std::string_view kCancel = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b";

int MsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

class Relay {
 public:
  // theirs: our copy of the program's end of the stream, kept so that what it leaves unread can
  // be read back once it has ended.
  Relay(int pid, int io, int theirs)
      : pid_(pid),
        io_(io),
        theirs_(theirs),
        process_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}
  // A halt (a terminating signal seen by the console) leaves through here: the program ends
  // before this one does.
  ~Relay() {
    com_reading(false);
    if (!reaped_) EndNow();
  }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  RelayResult Run() {
    had_carrier_ = com_carrier();
    // The ring is read pass after pass, as the terminal reads it: the UART may leave what it
    // receives for this thread to take when it has sent the ring on, instead of waking it for
    // every piece.
    com_reading(true);
    for (;;) {
      const bool moved = Move();
      if (may_have_ended_) {
        may_have_ended_ = !process_;  // without a process descriptor, looked for on every pass
        if (std::optional<int> status = Reaped()) {
          com_reading(false);
          Finish();
          return {*status, end_, Unread()};
        }
      }
      if (CarrierLost()) Stop(SIGHUP, ProgramEnd::kCarrier);
      if (TerminationRequested() != 0) Stop(SIGTERM, ProgramEnd::kTerminated);
      if (kill_at_ && Clock::now() >= *kill_at_) {
        kill(-pid_, SIGKILL);
        kill_at_.reset();
      }
      if (!moved) Wait();
      TakeKeys();
    }
  }

 private:
  bool CarrierLost() const { return had_carrier_ && !com_carrier(); }

  // Everything that can move without waiting; whether anything did.
  bool Move() {
    bool moved = false;
    // Straight from the ring, as far as the program's input takes them: what it never reads
    // stays in the stream or the ring.
    while (input_room_) {
      const std::span<const uint8_t> held = com_rx_peek();
      if (held.empty()) break;
      const ssize_t n = send(io_, held.data(), held.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) {
        input_room_ = false;
        input_open_ = n < 0 && (errno == EAGAIN || errno == EINTR);
        break;
      }
      com_rx_take(static_cast<size_t>(n));
      moved = true;
    }
    if (to_line_.empty()) ReadProgram();
    if (sent_ < to_line_.size()) {
      const size_t n = com_tx_put(std::span(to_line_).subspan(sent_));
      sent_ += n;
      moved = moved || n > 0;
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
    if (n > 0) to_line_.insert(to_line_.end(), buffer, buffer + n);
  }

  // Blocks until a key, a byte from the line, the program's output or room for its input, its
  // end, room in the transmit ring or a change of the carrier (an interrupt) can move something,
  // or until it is time to kill it.
  void Wait() {
    pollfd fds[2];
    size_t count = 0;
    short io_events = to_line_.empty() ? POLLIN : 0;
    if (!input_room_ && input_open_) io_events |= POLLOUT;
    const size_t io_at = count, process_at = count + 1;
    fds[count++] = pollfd{io_, io_events, 0};
    if (process_) fds[count++] = pollfd{process_.get(), POLLIN, 0};
    // Cleared before the last looks at the rings, so that what comes after them still wakes it.
    ConsumeLineActivity();
    if (ReadyOrWakeOnInterrupt([this] {
          return (input_room_ && !com_rx_empty()) || (!to_line_.empty() && com_tx_ready());
        })) {
      return;
    }
    int timeout_ms = process_ ? kCarrierCheckMs : kExitCheckMs;
    if (kill_at_) timeout_ms = std::min(timeout_ms, MsUntil(*kill_at_));
    TheConsole().WaitAlso(timeout_ms, std::span(fds, count));
    if ((fds[io_at].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) input_room_ = true;
    if (process_ && fds[process_at].revents != 0) may_have_ended_ = true;
  }

  // Esc twice in a row or Alt-H end the program; every other key is dropped.
  void TakeKeys() {
    Console& console = TheConsole();
    while (console.KeyPressed()) {
      const uint8_t key = console.ReadKey();
      const uint8_t scan = key == 0 ? console.ReadKey() : 0;
      if (key == 0 && scan == scan::kAltH) {
        Stop(SIGTERM, ProgramEnd::kAltH);
      } else if (key != 27) {
        escape_at_.reset();
      } else if (escape_at_ && Clock::now() - *escape_at_ <= kSecondEscape) {
        Stop(SIGTERM, ProgramEnd::kEscape);
      } else {
        escape_at_ = Clock::now();
        (void)WriteAll(STDERR_FILENO, kEscapeAgain);
      }
    }
  }

  // Tells the program (and whatever it started) to end, once; it is killed if it has not ended
  // in two seconds.
  void Stop(int signal, ProgramEnd why) {
    if (end_ != ProgramEnd::kExited) return;
    end_ = why;
    Signal(signal);
    kill_at_ = Clock::now() + kKillAfter;
  }
  void Signal(int signal) {
    kill(-pid_, signal);
    kill(-pid_, SIGCONT);  // a stopped program takes it too
  }

  std::optional<int> Reaped() {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return std::nullopt;
    reaped_ = true;
    if (done < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Ends the program without the relay: SIGTERM, SIGKILL two seconds later, and reaps it.
  void EndNow() {
    Signal(SIGTERM);
    const auto deadline = Clock::now() + kKillAfter;
    while (!Reaped()) {
      if (Clock::now() >= deadline) {
        kill(-pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        return;
      }
      pollfd end{process_.get(), POLLIN, 0};
      poll(&end, process_ ? 1 : 0, std::min(MsUntil(deadline), kExitCheckMs));
    }
  }

  // The program has ended: what it wrote goes to the line, as long as the line takes it (and
  // has its carrier still).
  void Finish() {
    for (;;) {
      const size_t before = to_line_.size();
      ReadProgram();
      if (to_line_.size() == before) break;  // nothing more without waiting
    }
    if (end_ == ProgramEnd::kEscape || end_ == ProgramEnd::kAltH) {
      to_line_.insert(to_line_.end(), kCancel.begin(), kCancel.end());
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(kFinalSendMs);
    while (sent_ < to_line_.size() && Clock::now() < deadline && TerminationRequested() == 0 &&
           !CarrierLost()) {
      while (sent_ < to_line_.size() && com_tx_ready()) com_tx(to_line_[sent_++]);
      if (sent_ < to_line_.size()) com_tx_wait(50);
    }
  }

  // What the program left unread in its input.
  std::string Unread() const {
    std::string unread;
    char buffer[kReadChunk];
    ssize_t n = 0;
    while ((n = recv(theirs_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      unread.append(buffer, static_cast<size_t>(n));
    }
    return unread;
  }

  const int pid_, io_, theirs_;
  UniqueFd process_;
  std::vector<uint8_t> to_line_;
  size_t sent_ = 0;
  bool input_room_ = true, input_open_ = true;
  bool reaped_ = false, had_carrier_ = false;
  // Whether the program may have ended: at the start, and once its process descriptor has said
  // so in a wait; so that a pass that moves bytes does not ask the system every time.
  bool may_have_ended_ = true;
  ProgramEnd end_ = ProgramEnd::kExited;
  std::optional<Clock::time_point> kill_at_, escape_at_;
};

}  // namespace

RelayResult RunOnTheLine(std::string_view command_line) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {};
  UniqueFd ours(pair[0]), theirs(pair[1]);
  fcntl(ours.get(), F_SETFL, O_NONBLOCK);
  RelayResult result;
  result.status = RunCommandInterpreterOn(command_line, theirs.get(), [&](int pid) {
    result = Relay(pid, ours.get(), theirs.get()).Run();
    return result.status;
  });
  return result;
}

}  // namespace harbelin
