/*
 * Plays the remote side of a call: a thread accepts one caller at a time, strips or answers telnet
 * commands, and keeps the plain data with arrival times and a transcript. Serve owns the sockets'
 * traffic and holds mutex_ except while it polls; the test's methods take the same mutex to read
 * state, or queue work and then wake the poll. Waiting methods sleep on changed_, which is
 * notified after state has changed. A program, when set, is joined to the call through a socket
 * pair, caller bytes going in and its output being queued for the caller.
 */
#include "support/test_board.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "support/loopback.h"

extern char** environ;

namespace harbelin {
namespace {

constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kBinaryOption = 0, kSgaOption = 3, kNawsOption = 31;

std::chrono::steady_clock::time_point After(int ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

TestBoard::TestBoard(Telnet telnet) : telnet_(telnet) {
  listener_ = ListenOnLoopback(&port_, true);
  wake_.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!listener_ || !wake_) throw std::runtime_error("test board: " + std::string(strerror(errno)));
  // Started last, because Serve uses the listener and the wake descriptor at once.
  thread_ = std::thread([this] { Serve(); });
}

TestBoard::~TestBoard() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  // After the join no other thread touches the members, so the rest needs no lock. A program still
  // running is told to stop first, as EndProgram waits for its exit.
  thread_.join();
  if (program_pid_ > 0) {
    kill(program_pid_, SIGTERM);
    EndProgram();
  }
}

std::string TestBoard::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool TestBoard::WaitReceived(std::string_view text, int deadline_ms, size_t from) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, After(deadline_ms), [&] {
    // The bound is checked first because substr throws when from lies past the end. Text that
    // arrived before the call counts too, unless from skips it.
    return from <= received_.size() &&
           std::string_view(received_).substr(from).find(text) != std::string_view::npos;
  });
}

std::vector<std::pair<int, int>> TestBoard::WindowSizes() const {
  std::lock_guard lock(mutex_);
  return window_sizes_;
}

bool TestBoard::WaitWindowSize(int cols, int rows, int deadline_ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, After(deadline_ms), [&] {
    // Only the latest report is compared, so a size that has since been replaced does not match.
    return !window_sizes_.empty() && window_sizes_.back() == std::pair(cols, rows);
  });
}

std::chrono::steady_clock::time_point TestBoard::ReceivedAt(size_t offset) const {
  std::lock_guard lock(mutex_);
  // An offset not yet received gives the latest possible time, so it compares as later than any
  // real arrival.
  return offset < received_at_.size() ? received_at_[offset]
                                      : std::chrono::steady_clock::time_point::max();
}

// Googletest calls this to print a turn in a failure message. Bytes outside printable ASCII, the
// backslash and the quote come out in hex, so a carriage return, 13, reads \x0d.
void PrintTo(const TestBoard::Turn& turn, std::ostream* out) {
  *out << (turn.from_caller ? "caller \"" : "board \"");
  for (char c : turn.bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 32 && byte < 127 && c != '\\' && c != '"') {
      *out << c;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      *out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    }
  }
  *out << '"';
}

std::vector<TestBoard::Turn> TestBoard::Transcript() const {
  std::lock_guard lock(mutex_);
  return transcript_;
}

void TestBoard::KeepData(uint8_t b) {
  received_.push_back(static_cast<char>(b));
  // Grows in step with received_, so that one offset finds both a byte and its time.
  received_at_.push_back(std::chrono::steady_clock::now());
  Record(true, static_cast<char>(b));
  if (program_io_) to_program_.push_back(static_cast<char>(b));
}

void TestBoard::Record(bool from_caller, char b) {
  // Bytes in the same direction join one turn: "a" and "b" from the caller, then "c" from the
  // board, make two turns, however the reads were split.
  if (transcript_.empty() || transcript_.back().from_caller != from_caller) {
    transcript_.push_back({from_caller, {}});
  }
  transcript_.back().bytes.push_back(b);
}

int TestBoard::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

bool TestBoard::Connected() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(caller_);
}

bool TestBoard::WaitConnections(int count, int deadline_ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, After(deadline_ms), [&] { return connections_ >= count; });
}

bool TestBoard::WaitDisconnected(int deadline_ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, After(deadline_ms), [&] { return !caller_; });
}

void TestBoard::Send(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!caller_) return;
    Queue(bytes.data(), bytes.size());
  }
  Wake();
}

void TestBoard::Queue(const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    Record(false, bytes[i]);
    outgoing_.push_back(bytes[i]);
    // Telnet marks commands with 255, so a data byte of that value is sent twice; the transcript
    // holds it once.
    if (telnet_ != Telnet::kNone && static_cast<uint8_t>(bytes[i]) == kIac) {
      outgoing_.push_back(bytes[i]);
    }
  }
}

void TestBoard::RunForCallers(std::vector<std::string> argv) {
  std::lock_guard lock(mutex_);
  program_ = std::move(argv);
}

// Gives the exit status, or 128 plus the signal number when a signal ended the program, so
// SIGTERM, 15, gives 143. At the deadline the result is -1.
int TestBoard::WaitProgram(int deadline_ms) const {
  std::unique_lock lock(mutex_);
  const bool ended = changed_.wait_until(lock, After(deadline_ms),
                                         [&] { return program_pid_ < 0 && !program_io_; });
  return ended ? program_status_ : -1;
}

void TestBoard::StartProgram() {
  int pair[2];
  if (program_.empty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // One end of the pair serves as both standard input and output. The copies made by dup2 stay
  // open across exec, while the originals close.
  posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& arg : program_) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its copy of the program's end, or recv would not see the end of the
  // stream when the program exits.
  close(pair[1]);
  if (spawned != 0) {
    close(pair[0]);
    return;
  }
  // Affects the board's end alone; the program keeps ordinary blocking input and output.
  fcntl(pair[0], F_SETFL, O_NONBLOCK);
  program_io_.Reset(pair[0]);
  program_pid_ = pid;
  program_status_ = -1;
  to_program_.clear();
}

void TestBoard::ServeProgram(short revents) {
  if (revents & POLLOUT) {
    const ssize_t n = send(program_io_.get(), to_program_.data(), to_program_.size(),
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) to_program_.erase(0, static_cast<size_t>(n));
  }
  // A hangup is handled by reading too, so output still buffered is passed on first; only a read
  // of zero or a real error ends the program.
  if (revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[4096];
    const ssize_t n = recv(program_io_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      if (caller_) Queue(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      EndProgram();
    }
  }
}

void TestBoard::EndProgram() {
  program_io_.Reset();
  if (program_pid_ > 0) {
    int status = 0;
    if (waitpid(program_pid_, &status, 0) == program_pid_) {
      program_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  program_pid_ = -1;
  changed_.notify_all();
}

void TestBoard::Drop() {
  {
    std::lock_guard lock(mutex_);
    drop_ = true;
  }
  Wake();
}

// The eventfd keeps its count until it is read, so a wake written just before the thread enters
// poll still ends that poll.
void TestBoard::Wake() {
  const uint64_t one = 1;
  (void)!write(wake_.get(), &one, sizeof one);
}

void TestBoard::Serve() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // Rebuilt on each pass because caller and program come and go. Poll ignores an entry with
    // descriptor -1 and leaves its revents zero, and POLLOUT is asked only when bytes wait, since
    // a writable socket would otherwise end every poll at once.
    pollfd fds[4] = {
        {wake_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    if (caller_) {
      fds[2] = {caller_.get(), static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0};
    }
    if (program_io_) {
      fds[3] = {program_io_.get(), static_cast<short>(POLLIN | (to_program_.empty() ? 0 : POLLOUT)),
                0};
    }
    lock.unlock();
    const int ready = poll(fds, 4, -1);
    lock.lock();
    if (ready < 0) continue;  // EINTR; anything else would fail again at once, but cannot occur
    if (fds[0].revents != 0) {
      uint64_t count;
      (void)!read(wake_.get(), &count, sizeof count);
    }
    if (fds[2].revents != 0 && caller_ && caller_.get() == fds[2].fd) {
      if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) ReadCaller();
      if (caller_ && (fds[2].revents & POLLOUT)) WriteCaller();
    }
    if (fds[3].revents != 0 && program_io_) ServeProgram(fds[3].revents);
    // Comes after the current caller's events, so that its pending bytes are read before Accept
    // replaces it.
    if (fds[1].revents != 0) Accept();
    // A drop waits until the queued bytes have been handed to the socket, so a Send followed by
    // Drop still delivers its text.
    if (drop_ && (outgoing_.empty() || !caller_)) {
      drop_ = false;
      CloseCaller();
    }
  }
}

void TestBoard::Accept() {
  const int fd = accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // A new call displaces the old one, and this also clears unsent bytes and telnet state before
  // the new socket is put in.
  CloseCaller();
  caller_.Reset(fd);
  ++connections_;
  StartProgram();
  changed_.notify_all();
}

void TestBoard::ReadCaller() {
  uint8_t buffer[4096];
  const ssize_t n = recv(caller_.get(), buffer, sizeof buffer, 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    CloseCaller();
    return;
  }
  for (ssize_t i = 0; i < n; ++i) TakeByte(buffer[i]);
  changed_.notify_all();
}

void TestBoard::WriteCaller() {
  const ssize_t n = send(caller_.get(), outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n < 0) {
    CloseCaller();
    return;
  }
  // The socket may take only part; the remainder waits for the next POLLOUT.
  outgoing_.erase(0, static_cast<size_t>(n));
}

void TestBoard::CloseCaller() {
  if (!caller_) return;
  caller_.Reset();
  outgoing_.clear();
  // The program's input ends with the call; what it still writes goes nowhere.
  if (program_io_) shutdown(program_io_.get(), SHUT_WR);
  parse_ = Parse::kData;
  std::memset(ours_, 0, sizeof ours_);
  std::memset(theirs_, 0, sizeof theirs_);
  changed_.notify_all();
}

// Takes telnet apart one byte at a time. The state lives in parse_, so a command split between two
// reads continues where it stopped: 255 and 253 in one read, then 3 in the next, still reach
// Negotiate as DO 3.
void TestBoard::TakeByte(uint8_t b) {
  if (telnet_ == Telnet::kNone) {
    KeepData(b);
    return;
  }
  switch (parse_) {
    case Parse::kData:
      if (b == kIac) {
        parse_ = Parse::kCommand;
      } else {
        KeepData(b);
      }
      break;
    case Parse::kCommand:
      if (b == kIac) {
        KeepData(b);
        parse_ = Parse::kData;
      } else if (b >= kWill && b <= kDont) {
        verb_ = b;
        parse_ = Parse::kOption;
      } else {
        parse_ = b == kSb ? Parse::kSub : Parse::kData;  // NOP, GA and the like carry nothing
        sub_.clear();
      }
      break;
    case Parse::kOption:
      Negotiate(verb_, b);
      parse_ = Parse::kData;
      break;
    case Parse::kSub:
      if (b == kIac) {
        parse_ = Parse::kSubCommand;
      } else {
        sub_.push_back(static_cast<char>(b));
      }
      break;
    case Parse::kSubCommand:
      if (b == kSe) {
        parse_ = Parse::kData;
        TakeSubnegotiation();
      } else {
        if (b == kIac) sub_.push_back(static_cast<char>(b));  // a doubled 255 is data
        parse_ = Parse::kSub;
      }
      break;
  }
}

void TestBoard::TakeSubnegotiation() {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(sub_[i]); };
  // The option byte is followed by width and height, high byte first: 31, 0, 80, 0, 24 gives 80 by
  // 24, and a width sent as 1, 44 is 300.
  if (sub_.size() == 5 && byte(0) == kNawsOption) {
    window_sizes_.emplace_back(byte(1) << 8 | byte(2), byte(3) << 8 | byte(4));
  }
  sub_.clear();
}

// Answers only requests that change an option's state, so that two sides never echo each
// other's answers forever.
void TestBoard::Negotiate(uint8_t verb, uint8_t option) {
  const bool agree =
      telnet_ != Telnet::kRefuse && (option == kBinaryOption || option == kSgaOption ||
                                     (telnet_ == Telnet::kWindowSize && option == kNawsOption));
  // Goes to outgoing_ directly, as Queue would double the leading 255 and put the negotiation into
  // the transcript.
  auto reply = [&](uint8_t answer) {
    outgoing_.push_back(static_cast<char>(kIac));
    outgoing_.push_back(static_cast<char>(answer));
    outgoing_.push_back(static_cast<char>(option));
  };
  switch (verb) {
    case kDo:
      if (!agree) {
        reply(kWont);
      } else if (!ours_[option]) {
        ours_[option] = true;
        reply(kWill);
      }
      break;
    case kDont:
      if (ours_[option]) {
        ours_[option] = false;
        reply(kWont);
      }
      break;
    case kWill:
      if (!agree) {
        reply(kDont);
      } else if (!theirs_[option]) {
        theirs_[option] = true;
        reply(kDo);
      }
      break;
    case kWont:
      if (theirs_[option]) {
        theirs_[option] = false;
        reply(kDont);
      }
      break;
  }
}

}  // namespace harbelin
