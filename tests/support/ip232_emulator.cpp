/*
 * Accepts loopback connections one after another on its own thread, records what arrives and
 * echoes the data bytes. 0xFF starts a two-byte sequence: a second 0xFF is a data byte, 0 or 1 a
 * DTR change. The thread and the test's calls share their state under mu_, which Write expects its
 * caller to hold.
 */
#include "support/ip232_emulator.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/loopback.h"

namespace harbelin {

Ip232Emulator::Ip232Emulator() : listener_(ListenOnLoopback(&port_)) {
  if (!listener_) throw std::runtime_error("no loopback socket for the ip232 emulator");
  thread_ = std::thread([this] { Serve(); });
}

Ip232Emulator::~Ip232Emulator() {
  {
    // Serve checks stopping_ under this same lock before it publishes a connection, so it either
    // sees the flag or its connection is shut down here. The join must wait until the lock is
    // released, as Serve needs it to finish.
    std::lock_guard lock(mu_);
    stopping_ = true;
    shutdown(listener_.get(), SHUT_RDWR);
    if (connection_) shutdown(connection_.get(), SHUT_RDWR);
  }
  thread_.join();
}

void Ip232Emulator::Serve() {
  for (;;) {
    UniqueFd accepted(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    int fd;
    {
      std::lock_guard lock(mu_);
      if (stopping_ || !accepted) return;
      connection_ = std::move(accepted);
      carrier_ = false;
      fd = connection_.get();
    }
    // Lives outside the read loop, so a pair split across two reads is still decoded.
    bool escape = false;
    uint8_t buf[4096];
    for (;;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      std::lock_guard lock(mu_);
      for (ssize_t i = 0; i < n; ++i) {
        const char b = static_cast<char>(buf[i]);
        raw_ += b;
        if (!escape) {
          if (buf[i] == 0xFF) {
            escape = true;
          } else {
            received_ += b;
            Write(std::string_view(&b, 1));
          }
          continue;
        }
        escape = false;
        if (buf[i] == 0xFF) {
          received_ += b;
          Write("\xFF\xFF");
        } else if (buf[i] <= 1) {
          dtr_ += buf[i] ? '1' : '0';
          // Dropping DTR takes the carrier down, reported just once.
          if (buf[i] == 0 && carrier_) {
            carrier_ = false;
            Write(std::string_view("\xFF\x00", 2));
          }
        }
      }
      ++changes_;
      changed_.notify_all();
    }
    std::lock_guard lock(mu_);
    if (connection_.get() == fd) connection_.Reset();
    ++changes_;
    changed_.notify_all();
  }
}

void Ip232Emulator::Write(std::string_view bytes) {
  if (!connection_) return;
  // Small writes on a loopback socket, which the kernel takes whole.
  if (send(connection_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) return;
}

void Ip232Emulator::SetCarrier(bool up) {
  std::lock_guard lock(mu_);
  carrier_ = up;
  Write(up ? std::string_view("\xFF\x01", 2) : std::string_view("\xFF\x00", 2));
}

void Ip232Emulator::SendRaw(std::string_view bytes) {
  std::lock_guard lock(mu_);
  Write(bytes);
}

void Ip232Emulator::HangUp() {
  std::lock_guard lock(mu_);
  // Only shut down, not closed: the descriptor stays valid for Serve's read, which then ends and
  // resets it.
  if (connection_) shutdown(connection_.get(), SHUT_RDWR);
}

std::string Ip232Emulator::Received() const {
  std::lock_guard lock(mu_);
  return received_;
}
std::string Ip232Emulator::DtrChanges() const {
  std::lock_guard lock(mu_);
  return dtr_;
}
std::string Ip232Emulator::Raw() const {
  std::lock_guard lock(mu_);
  return raw_;
}

bool Ip232Emulator::WaitUntil(const std::function<bool()>& done, int deadline_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard lock(mu_);
      // Noted before done() runs, so a change arriving during the check ends the wait at once
      // instead of being missed.
      seen = changes_;
    }
    if (done()) return true;
    std::unique_lock lock(mu_);
    if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) {
      lock.unlock();  // done() takes the lock itself
      return done();
    }
  }
}

}  // namespace harbelin
