// The receive side of a telnet call: whatever a board sends, split anywhere, decoded by the
// modem's telnet link while the program sends and the screen changes size. The modem bounds
// its buffers on the rule that decoding never makes data longer, so that is checked here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "platform/byte_queue.h"
#include "platform/line/telnet_link.h"

std::vector<std::string> FuzzSeeds() {
  const std::string iac = "\xFF";
  return {
      iac + "\xFD\x00" + iac + "\xFB\x00" + iac + "\xFB\x01" + iac + "\xFD\x1F" + iac + "\xFD\x18" +
          iac + "\xFA\x18\x01" + iac + "\xF0" + "hello" + iac + iac + "\r\n",
      iac + "\xFE\x00" + iac + "\xFC\x00" + "a\r" + std::string(1, '\0') + "b" + iac + "\xF1",
      iac + "\xFA\x1F" + std::string(600, 'x') + iac + "\xF0" + iac + "\xFA\x56" + iac + "\xF0",
      // A subnegotiation longer than libtelnet's buffer, then a request refused twice.
      iac + "\xFA\x18" + std::string(17000, 'x') + iac + "\xF0" + "ok" + iac + "\xFB\x05" + iac +
          "\xFB\x05",
      // Compression started unasked, then zlib's stream of 1000 letters A.
      "\x7E" + iac + "\xFA\x56" + iac + "\xF0" +
          std::string("\x78\x9C\x73\x74\x1C\x05\xA3\x60\x14\x0C\x77\x00\x00\x89\x0C\xFD\xE9", 17),
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  using harbelin::TelnetLink;
  harbelin::ByteQueue to_board, to_dte;
  // The first byte chooses the framing and how the input is cut into reads.
  const uint8_t control = data[0];
  TelnetLink link(control & 1 ? TelnetLink::Framing::kRaw : TelnetLink::Framing::kTelnet, 25,
                  to_board);
  const size_t chunk = 1 + (control >> 1);
  size_t received = 0;
  for (size_t i = 1; i < size; i += chunk) {
    const size_t n = std::min(chunk, size - i);
    link.FromBoard(data + i, n, to_dte);
    received += n;
    if (to_dte.size() > received) std::abort();
    if (data[i] == 'R') link.SetRows(data[i] % 60 + 1);
    if (data[i] == 'S') link.ToBoard(data + i, n);
    to_board.Clear();
  }
  return 0;
}
