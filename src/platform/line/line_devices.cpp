// OpenLineDevice: what stands behind each COM port, as HARBELIN_COMn says.
#include <strings.h>

#include <cstdlib>
#include <string>

#include "platform/line/line_device.h"
#include "platform/line/modem.h"
#include "platform/line/serial_device.h"
#include "platform/line/tcp_device.h"

namespace harbelin {

std::unique_ptr<LineDevice> OpenLineDevice(int port, std::string* why) {
  why->clear();
  if (port < 1 || port > 4) {
    *why = "there is no COM" + std::to_string(port);
    return nullptr;
  }
  const std::string variable = "HARBELIN_COM" + std::to_string(port);
  const char* value = std::getenv(variable.c_str());
  const std::string setting = value ? value : "";
  if (setting.empty() || strcasecmp(setting.c_str(), "modem") == 0) {
    return std::make_unique<Modem>();
  }
  if (strcasecmp(setting.c_str(), "none") == 0) return nullptr;
  if (strncasecmp(setting.c_str(), "tcp:", 4) == 0) {
    std::unique_ptr<TcpDevice> line = TcpDevice::Open(setting.substr(4), why);
    if (!line) *why = variable + ": " + *why;
    return line;
  }
  std::unique_ptr<SerialDevice> line = SerialDevice::Open(setting, why);
  if (!line) *why = variable + ": " + *why;
  return line;
}

}  // namespace harbelin
