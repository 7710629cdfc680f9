#include "support/test_board.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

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
  listener_.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  wake_.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!listener_ || !wake_) throw std::runtime_error("test board: " + std::string(strerror(errno)));
  const int on = 1;
  setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_.get(), 4) != 0 ||
      getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("test board: " + std::string(strerror(errno)));
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TestBoard::~TestBoard() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  Wake();
  thread_.join();
}

std::string TestBoard::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool TestBoard::WaitReceived(std::string_view text, int deadline_ms, size_t from) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_until(lock, After(deadline_ms), [&] {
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
    return !window_sizes_.empty() && window_sizes_.back() == std::pair(cols, rows);
  });
}

std::chrono::steady_clock::time_point TestBoard::ReceivedAt(size_t offset) const {
  std::lock_guard lock(mutex_);
  return offset < received_at_.size() ? received_at_[offset]
                                      : std::chrono::steady_clock::time_point::max();
}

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
  received_at_.push_back(std::chrono::steady_clock::now());
  Record(true, static_cast<char>(b));
}

void TestBoard::Record(bool from_caller, char b) {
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
    for (char c : bytes) {
      Record(false, c);
      outgoing_.push_back(c);
      if (telnet_ != Telnet::kNone && static_cast<uint8_t>(c) == kIac) outgoing_.push_back(c);
    }
  }
  Wake();
}

void TestBoard::Drop() {
  {
    std::lock_guard lock(mutex_);
    drop_ = true;
  }
  Wake();
}

void TestBoard::Wake() {
  const uint64_t one = 1;
  (void)!write(wake_.get(), &one, sizeof one);
}

void TestBoard::Serve() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    pollfd fds[3] = {{wake_.get(), POLLIN, 0}, {listener_.get(), POLLIN, 0}, {-1, 0, 0}};
    if (caller_) {
      fds[2] = {caller_.get(), static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0};
    }
    lock.unlock();
    const int ready = poll(fds, 3, -1);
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
    if (fds[1].revents != 0) Accept();
    if (drop_ && (outgoing_.empty() || !caller_)) {
      drop_ = false;
      CloseCaller();
    }
  }
}

void TestBoard::Accept() {
  const int fd = accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  CloseCaller();
  caller_.Reset(fd);
  ++connections_;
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
  outgoing_.erase(0, static_cast<size_t>(n));
}

void TestBoard::CloseCaller() {
  if (!caller_) return;
  caller_.Reset();
  outgoing_.clear();
  parse_ = Parse::kData;
  std::memset(ours_, 0, sizeof ours_);
  std::memset(theirs_, 0, sizeof theirs_);
  changed_.notify_all();
}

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
