// The Hardware sub-screen of setup: port, speed, data bits, parity and stop bits, each answered
// with one key.
#pragma once

namespace harbelin {

// Its menu until Esc; each item asks in the prompt window and stores the answer in Config().
void HardwareSetup();

}  // namespace harbelin
