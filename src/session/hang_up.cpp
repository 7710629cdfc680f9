#include "session/hang_up.h"

#include "config/config_record.h"
#include "platform/console/console.h"
#include "serial/com.h"
#include "ui/windows.h"

namespace harbelin {

void HangUp() {
  com_tx_string("+++");
  com_lower_dtr();
  int checks = 0;
  while (com_carrier() && checks < 30) {
    Delay(100);
    ++checks;
  }
  com_raise_dtr();
  if (checks == 30) com_tx_string("ATH0\r");
}

void HangUpInBox() {
  const uint8_t dialog = Config().DialogColor;
  const WindowScope box(20, 12, 60, 14, dialog, 5);
  WriteCentered(20, 60, 13, dialog, "Hanging up...");
  HangUp();
}

}  // namespace harbelin
