// OpenLineDevice: what stands behind each COM port, as HARBELIN_COMn says.
#include <strings.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/line/ip232_device.h"
#include "platform/line/line_device.h"
#include "platform/line/modem.h"
#include "platform/line/serial_device.h"
#include "platform/line/tcp_device.h"

namespace harbelin {

// Tries the fixed words and prefixes in any letter case before taking the setting for a device
// path.
std::unique_ptr<LineDevice> OpenLineDevice(int port, std::string* why) {
  // Cleared first, so that "none" returns null with an empty reason, which tells it apart from a
  // failure.
  why->clear();
  if (port < 1 || port > 4) {
    *why = "there is no COM" + std::to_string(port);
    return nullptr;
  }
  const std::string variable = "HARBELIN_COM" + std::to_string(port);
  const char* value = std::getenv(variable.c_str());
  // A variable set to nothing counts as unset and gives the modem.
  const std::string setting = value ? value : "";
  if (setting.empty() || strcasecmp(setting.c_str(), "modem") == 0) {
    return std::make_unique<Modem>();
  }
  if (strcasecmp(setting.c_str(), "none") == 0) return nullptr;
  if (strncasecmp(setting.c_str(), "tcp:", 4) == 0) {
    std::unique_ptr<TcpDevice> line = TcpDevice::Open(setting.substr(4), why);
    // The device's own reason follows the variable's name, so the user sees which port's setting
    // it concerns.
    if (!line) *why = variable + ": " + *why;
    return line;
  }
  if (strncasecmp(setting.c_str(), "ip232:", 6) == 0) {
    std::unique_ptr<Ip232Device> line = Ip232Device::Open(setting.substr(6), why);
    if (!line) *why = variable + ": " + *why;
    return line;
  }
  // "PATH,noflow": a cable without the RTS and CTS wires.
  constexpr std::string_view kNoFlow = ",noflow";
  std::string path = setting;
  SerialDevice::FlowControl flow = SerialDevice::FlowControl::kRtsCts;
  // The path must be longer than the suffix, so ",noflow" alone stays a path. "/dev/ttyS0,noflow"
  // has 17 characters; cutting 7 leaves "/dev/ttyS0".
  if (path.size() > kNoFlow.size() &&
      strcasecmp(path.c_str() + path.size() - kNoFlow.size(), kNoFlow.data()) == 0) {
    path.resize(path.size() - kNoFlow.size());
    flow = SerialDevice::FlowControl::kNone;
  }
  std::unique_ptr<SerialDevice> line = SerialDevice::Open(path, why, flow);
  if (!line) *why = variable + ": " + *why;
  return line;
}

}  // namespace harbelin
