// The built-in modem's command interpreter under every byte the program could send, mixed with
// the clock moving, DTR changing and the call reporting back. The input is a list of steps: a
// step byte, and for data steps the bytes that follow it. The numbers dialled also go through
// the dial-target parsers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "platform/line/dial_target.h"
#include "platform/line/modem_commands.h"

namespace {

using harbelin::CallFailure;
using harbelin::ModemCommands;

struct Calls : ModemCommands::Calls {
  void Dial(const std::string& number) override {
    harbelin::ParseDialTarget(number);
    if (harbelin::IsPhoneNumber(number)) harbelin::FindInHosts(number, number + " " + number);
  }
  void HangUp() override {}
};

// A step's answer can be long (A/ repeating a line of AT&V), but never without bound.
constexpr size_t kMaxOutput = 256 * 1024;

}  // namespace

std::vector<std::string> FuzzSeeds() {
  return {
      "\x05"
      "ate1q0v1x3s0=0s11=55m1\r",
      "\x05"
      "ATDT bbs.example.org:23\r\x01\x10\x50\x50\x50\x30\x30+++\x30\x30\x30\x05"
      "ATH0\r",
      "\x05"
      "ATS12=0S2=43V0&V\rA/\x05"
      "AT&D1\r\x84\x04",
      "\x05"
      "ATDT 555-1234\r\x02\x05"
      "ATDL\r\x0a\x05"
      "ATO\r\x03"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calls calls;
  ModemCommands modem(calls);
  int64_t now = 0;
  std::string to_line;
  size_t i = 0;
  while (i < size) {
    const uint8_t step = data[i++];
    switch (step % 8) {
      case 0:
        now += int64_t{step} * 16;
        modem.Tick(now);
        break;
      case 1:
        modem.CallConnected(now);
        break;
      case 2:
        modem.CallFailed(static_cast<CallFailure>((step >> 3) % 4), now);
        break;
      case 3:
        modem.CallEnded();
        break;
      case 4:
        modem.SetDtr((step & 0x80) != 0);
        break;
      case 6:
        modem.SetDteSpeed(uint32_t{step} * 300);
        break;
      default: {
        const size_t n = std::min<size_t>(size - i, 1 + (step >> 3));
        modem.FromDte(data + i, n, now, &to_line);
        i += n;
        break;
      }
    }
    if (modem.Output().size() > kMaxOutput || modem.TimeoutMs(now) < -1) std::abort();
    if (modem.InCall() && modem.Dialing()) std::abort();
    modem.Output().clear();
    to_line.clear();
  }
  return 0;
}
