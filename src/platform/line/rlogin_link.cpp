#include "platform/line/rlogin_link.h"

#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace harbelin {
namespace {

constexpr uint8_t kColumns = 80;
constexpr uint8_t kWindowSizeRequest = 0x80;

std::string LocalUser() {
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_name ? pw->pw_name : "";
}

// A message this short always fits a freshly connected socket's buffer, so it goes at once.
bool SendAll(int fd, const std::string& bytes) {
  return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
         static_cast<ssize_t>(bytes.size());
}

}  // namespace

RloginLink::RloginLink(int fd, ByteQueue& to_board, std::string user, uint32_t bps, int rows)
    : fd_(fd), to_board_(to_board), rows_(rows) {
  if (user.empty()) user = LocalUser();
  std::string opening(1, '\0');
  opening += user + '\0' + user + '\0' + "ansi-bbs/" + std::to_string(bps) + '\0';
  opened_ = SendAll(fd_, opening);
}

RloginLink::Answer RloginLink::ReadAnswer() {
  if (!opened_) return Answer::kRefused;
  uint8_t byte;
  const ssize_t got = read(fd_, &byte, 1);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return Answer::kWaiting;
  }
  return got == 1 && byte == 0 ? Answer::kAccepted : Answer::kRefused;
}

ssize_t RloginLink::Read(uint8_t* buf, size_t n) {
  // A read stops short of the urgent mark; the byte at the mark is the board's control byte.
  int at_mark = 0;
  while (ioctl(fd_, SIOCATMARK, &at_mark) == 0 && at_mark) {
    uint8_t byte;
    const ssize_t got = read(fd_, &byte, 1);
    if (got != 1) return got;
    Control(byte);
  }
  return read(fd_, buf, n);
}

void RloginLink::SetRows(int rows) {
  if (rows == rows_) return;
  rows_ = rows;
  if (wants_size_) SendWindowSize();
}

void RloginLink::Control(uint8_t byte) {
  if (!(byte & kWindowSizeRequest)) return;
  wants_size_ = true;
  SendWindowSize();
}

void RloginLink::SendWindowSize() {
  const int rows = std::clamp(rows_, 1, 0xFFFF);
  // Rows and columns, then the size in pixels, unknown (zero).
  const uint8_t size[12] = {
      0xFF, 0xFF,    's', 's', static_cast<uint8_t>(rows >> 8), static_cast<uint8_t>(rows & 0xFF),
      0,    kColumns};
  to_board_.Append(size, sizeof size);
}

}  // namespace harbelin
