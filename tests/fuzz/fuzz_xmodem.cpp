// The XModem receiver under any bytes a sender or a noisy line could give it, with the clock
// moving between them and the file sometimes failing. The input is a list of steps: a step byte,
// and for data steps the bytes that follow it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "transfer/xmodem_receiver.h"

namespace {

using harbelin::XModemEvent;
using harbelin::XModemOptions;
using harbelin::XModemReceiver;

std::string Block(uint8_t number, char fill) {
  std::string data(128, fill);
  std::string block = {1, static_cast<char>(number), static_cast<char>(0xFF - number)};
  block += data;
  const uint16_t crc =
      harbelin::BlockCrc({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  block.push_back(static_cast<char>(crc >> 8));
  block.push_back(static_cast<char>(crc & 0xFF));
  return block;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  const std::string eot = "\x04\x04";
  return {
      "\x01" + std::string(1, static_cast<char>(0x80 + 0x7F)) + Block(1, 'a').substr(0, 120) +
          "\x01" + std::string(1, static_cast<char>(0x80 + 15)) + Block(1, 'a').substr(120) + eot,
      "\x02\xff" + Block(1, 'b').substr(0, 127) + "\x00\x01\xff" + Block(1, 'b').substr(127) +
          Block(2, 'c').substr(0, 100) + "\x05",
      "\x00\x10\r\nok\x18\x18",
  };
}

// Step byte: bits 0-1 the variant (first step only), then by step % 4: 0 the clock moves on
// (step * 64 ms), 1 data follows (up to 1 + step / 4 bytes), 2 the next block fails to be
// written, 3 Tick at the deadline.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr XModemOptions kVariants[] = {
      {false, true, false}, {true, true, false}, {true, false, true}, {true, true, true}};
  XModemReceiver rx(kVariants[data[0] & 3], 0);
  int64_t now = 0;
  uint32_t written = 0;
  bool fail_next = false;
  size_t i = 1;
  while (i < size && !rx.Ended()) {
    const uint8_t step = data[i++];
    switch (step % 4) {
      case 0:
        now += int64_t{step} * 64;
        rx.Tick(now);
        break;
      case 1: {
        const size_t n = std::min<size_t>(size - i, 1 + step / 4);
        for (size_t k = 0; k < n && !rx.Ended(); ++k) {
          if (rx.Receive(data[i + k], now) != XModemEvent::kBlock) continue;
          const size_t block = rx.Block().size();
          if (block != 128 && block != 1024) std::abort();
          if (fail_next) {
            rx.Cancel("write failed");
          } else {
            written += static_cast<uint32_t>(block);
            rx.BlockWritten(now);
          }
        }
        i += n;
        break;
      }
      case 2:
        fail_next = true;
        break;
      default:
        if (rx.Deadline() >= 0) now = std::max(now, rx.Deadline());
        rx.Tick(now);
        break;
    }
    // What was written is exactly what the receiver counts; it never asks for the past.
    if (rx.FileBytes() != written || (rx.Deadline() >= 0 && rx.Deadline() < now - 1)) std::abort();
    if (rx.Output().size() > 64) std::abort();
    rx.Output().clear();
  }
  return 0;
}
