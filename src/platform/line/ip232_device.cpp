/*
 * Speaks ip232 over a TCP line, taking the 0xFF pairs out of what arrives and putting them into
 * what is sent. Service lets the connection work, then looks for a new one, flushes and decodes; a
 * new connection must be noticed before decoding, since it clears the half-read escape and the
 * carrier left by the old one.
 */
#include "platform/line/ip232_device.h"

namespace harbelin {
namespace {

constexpr uint8_t kEscape = 0xFF;
constexpr uint8_t kLineDown = 0x00;
constexpr uint8_t kLineUp = 0x01;
// Received bytes decoded ahead of the program; more wait in the connection's own queue.
constexpr size_t kDecodedLimit = 64 * 1024;
// Bytes escaped ahead of the connection's taking them.
constexpr size_t kOutgoingLimit = 4096;

}  // namespace

std::unique_ptr<Ip232Device> Ip232Device::Open(std::string_view address, std::string* why,
                                               int timeout_ms) {
  std::unique_ptr<TcpDevice> tcp = TcpDevice::Open(address, why, timeout_ms);
  if (!tcp) return nullptr;
  return std::unique_ptr<Ip232Device>(new Ip232Device(std::move(tcp)));
}

Ip232Device::Ip232Device(std::unique_ptr<TcpDevice> tcp) : tcp_(std::move(tcp)) {
  // connected_ starts out true, so NoticeConnection does not see this first connection as new and
  // the DTR state is sent here.
  SendDtr();
}

void Ip232Device::AddPollFds(std::vector<pollfd>& fds, bool want_write) {
  tcp_->AddPollFds(fds, want_write || !outgoing_.empty());
}

void Ip232Device::Service(const pollfd* fds, size_t count) {
  tcp_->Service(fds, count);
  NoticeConnection();
  Flush();
  Decode();
}

void Ip232Device::NoticeConnection() {
  const bool connected = !tcp_->KnowsNoCall();
  if (connected && !connected_) {
    dcd_ = false;
    escape_ = false;
    // What was escaped for the old connection must not reach the new one, where the DTR pair comes
    // first.
    outgoing_.Clear();
    SendDtr();
  }
  connected_ = connected;
}

void Ip232Device::Decode() {
  uint8_t raw[4096];
  // Checked before each read, so the queue can pass the limit by up to 4095 bytes.
  while (decoded_.size() < kDecodedLimit) {
    const size_t n = tcp_->Receive(raw, sizeof raw);
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = raw[i];
      if (!escape_) {
        if (b == kEscape) {
          escape_ = true;
        } else {
          decoded_.Push(b);
        }
        continue;
      }
      // The flag outlives the read, so a pair split between two reads still counts as one. 0x41
      // 0xFF 0xFF 0x42 decodes to 0x41 0xFF 0x42.
      escape_ = false;
      if (b == kEscape) {
        decoded_.Push(b);
      } else if (b == kLineUp) {
        dcd_ = true;
      } else if (b == kLineDown) {
        dcd_ = false;
      }
      // Any other pair is no data and no line this device knows.
    }
  }
}

size_t Ip232Device::Receive(uint8_t* buf, size_t n) {
  Decode();
  return decoded_.Take(buf, n);
}

bool Ip232Device::Flush() {
  while (!outgoing_.empty()) {
    const size_t sent = tcp_->Send(outgoing_.data(), outgoing_.size());
    if (sent == 0) return false;
    outgoing_.Drop(sent);
  }
  return true;
}

size_t Ip232Device::Send(const uint8_t* buf, size_t n) {
  if (!Flush()) return 0;
  size_t taken = 0;
  // The limit is checked between program bytes, so no pair is split; the count returned leaves out
  // the added escapes.
  while (taken < n && outgoing_.size() < kOutgoingLimit) {
    const uint8_t b = buf[taken++];
    if (b == kEscape) outgoing_.Push(kEscape);
    outgoing_.Push(b);
  }
  Flush();
  return taken;
}

void Ip232Device::SendDtr() {
  outgoing_.Push(kEscape);
  outgoing_.Push(dtr_ ? kLineUp : kLineDown);
  Flush();
}

void Ip232Device::SetModemLines(bool dtr, bool rts) {
  tcp_->SetModemLines(dtr, rts);
  NoticeConnection();
  if (dtr == dtr_) return;
  dtr_ = dtr;
  SendDtr();
}

}  // namespace harbelin
