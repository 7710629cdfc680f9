/*
 * Sends the escape string, drops DTR and polls the carrier every 100 ms, at most 30 times.
 */
#include "session/hang_up.h"

#include "platform/console/console.h"
#include "serial/com.h"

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

}  // namespace harbelin
