#include "platform/line/serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace harbelin {
namespace {

struct Speed {
  uint32_t bps;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// How long closing waits for bytes still on their way out, so that a port stopped by flow
// control cannot hold the program's end for ever.
constexpr auto kDrainLimit = std::chrono::seconds(2);

constexpr int kCarrierPollMs = 500;

std::string GroupOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (const group* g = getgrgid(st.st_gid)) return g->gr_name;
  }
  return "dialout";
}

std::string OpenFailure(const std::string& path, int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no such device: " + path;
    case EACCES:
    case EPERM:
      return "permission denied on " + path + ": add yourself to the " + GroupOf(path) +
             " group (sudo usermod -aG " + GroupOf(path) + " $USER) and log in again";
    case EBUSY:
      return path + " is in use by another program";
    default:
      return "cannot open " + path + ": " + std::strerror(err);
  }
}

tcflag_t DataBits(int bits) {
  switch (bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

}  // namespace

speed_t NearestTermiosSpeed(uint32_t bps, uint32_t* actual) {
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds) {
    const uint64_t d = s.bps > bps ? s.bps - bps : bps - s.bps;
    const uint64_t best_d = best->bps > bps ? best->bps - bps : bps - best->bps;
    if (d <= best_d) best = &s;  // later entries are higher, so a tie goes up
  }
  if (actual) *actual = best->bps;
  return best->code;
}

void SetTermiosLine(termios& t, const LineSettings& settings) {
  const speed_t speed = NearestTermiosSpeed(settings.bps);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
  t.c_cflag |= DataBits(settings.data_bits);
  switch (settings.parity) {
    case 'E':
      t.c_cflag |= PARENB;
      break;
    case 'O':
      t.c_cflag |= PARENB | PARODD;
      break;
    case 'M':  // stick parity: the parity bit always 1
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case 'S':  // and always 0
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (settings.stop_bits == 2) t.c_cflag |= CSTOPB;
}

std::unique_ptr<SerialDevice> SerialDevice::Open(const std::string& path, std::string* why,
                                                 FlowControl flow) {
  UniqueFd fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    *why = OpenFailure(path, errno);
    return nullptr;
  }
  termios saved{};
  if (!isatty(fd.get()) || tcgetattr(fd.get(), &saved) != 0) {
    *why = path + " is not a serial device";
    return nullptr;
  }
  // TIOCEXCL keeps other programs from opening the port (root excepted); flock also tells
  // programs that already have it open, and works for root as well.
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    *why = errno == EWOULDBLOCK ? path + " is in use by another program"
                                : "cannot lock " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  ioctl(fd.get(), TIOCEXCL);
  std::unique_ptr<SerialDevice> device(new SerialDevice(LineStream(std::move(fd)), saved));

  termios raw = saved;
  cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;  // carrier is read through TIOCMGET, never waited for
  raw.c_cflag &= ~(CRTSCTS | HUPCL);
  // With flow control the port drops RTS while its buffer is full, so that nothing is lost.
  if (flow == FlowControl::kRtsCts) raw.c_cflag |= CRTSCTS;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(device->stream_.fd(), TCSANOW, &raw) != 0) {
    *why = "cannot set up " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  device->SetLine(LineSettings{});
  int lines = 0;
  device->reports_carrier_ = ioctl(device->stream_.fd(), TIOCMGET, &lines) == 0;
  return device;
}

SerialDevice::SerialDevice(LineStream stream, const termios& saved)
    : stream_(std::move(stream)), restore_(stream_.fd(), saved) {}

SerialDevice::~SerialDevice() {
  Drain();
}

SerialDevice::Restore::~Restore() {
  tcsetattr(fd_, TCSANOW, &saved_);
  ioctl(fd_, TIOCNXCL);
}

void SerialDevice::Drain() {
  if (!stream_.open()) return;
  const int fd = stream_.fd();
  const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
  int queued = 0;
  while (ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      tcflush(fd, TCOFLUSH);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  tcdrain(fd);  // the last character or two in the transmitter
}

int SerialDevice::TimeoutMs() {
  return reports_carrier_ && stream_.open() ? kCarrierPollMs : -1;
}

void SerialDevice::AddPollFds(std::vector<pollfd>& fds, bool want_write) {
  const pollfd p = stream_.PollFd(want_write);
  if (p.fd >= 0) fds.push_back(p);
}

void SerialDevice::Service(const pollfd* fds, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (fds[i].fd == stream_.fd()) stream_.Service(fds[i].revents);
  }
}

void SerialDevice::SetLine(const LineSettings& settings) {
  termios t{};
  if (tcgetattr(stream_.fd(), &t) != 0) return;
  SetTermiosLine(t, settings);
  tcsetattr(stream_.fd(), TCSANOW, &t);
}

void SerialDevice::SetModemLines(bool dtr, bool rts) {
  // A pty has no modem lines; the calls fail there and change nothing.
  const int fd = stream_.fd();
  int bit = TIOCM_DTR;
  ioctl(fd, dtr ? TIOCMBIS : TIOCMBIC, &bit);
  bit = TIOCM_RTS;
  ioctl(fd, rts ? TIOCMBIS : TIOCMBIC, &bit);
}

bool SerialDevice::Carrier() {
  if (!stream_.open()) return false;
  // A port without modem lines (a pty) has carrier while it is open; asking costs a system
  // call for every pass of the service.
  if (!reports_carrier_) return true;
  int lines = 0;
  if (ioctl(stream_.fd(), TIOCMGET, &lines) != 0) return true;
  return (lines & TIOCM_CD) != 0;
}

}  // namespace harbelin
