// The modem's initialisation string, and the wait for the modem's answer to it before a dial,
// so that a late "OK" is not taken for the dial's result.
#pragma once

namespace harbelin {

// Sends InitString and a carriage return (start-up, Alt-I), and notes that its answer is due.
void SendInitString();

// Before a dial: while the answer to the init string is due, reads the line until a line "OK"
// or "ERROR" (or their numeric codes 0 and 4) has come, or 2 s have passed since the init string
// or since the last byte, or a key is pressed (it stays for the dialer). The bytes read are the
// answer's. Returns at once when no answer is due.
void AwaitInitAnswer();

}  // namespace harbelin
