#include "session/hang_up.h"

#include "config/config_record.h"
#include "serial/com.h"
#include "serial/line_wait.h"
#include "ui/windows.h"

namespace harbelin {

// How long the carrier has to drop once DTR has; a modem that keeps it is told ATH0.
constexpr int kCarrierDropMs = 3000;

void HangUp() {
  com_tx_string("+++");
  com_lower_dtr();
  // The wait ends the moment the carrier drops, so that a call hung up is over at once.
  const bool dropped = WaitForCarrierLoss(kCarrierDropMs);
  com_raise_dtr();
  if (!dropped) com_tx_string("ATH0\r");
}

void HangUpInBox() {
  const uint8_t dialog = Config().DialogColor;
  const WindowScope box(20, 12, 60, 14, dialog, 5);
  WriteCentered(20, 60, 13, dialog, "Hanging up...");
  HangUp();
}

}  // namespace harbelin
