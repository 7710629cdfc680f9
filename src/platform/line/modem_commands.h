// The command side of the built-in modem: the Hayes AT interpreter with its S registers and
// result codes, the "+++" escape and its guard time, DTR and the modes of a call. It does no I/O:
// bytes from the program come in with the time they arrived, what the modem answers collects in
// Output(), and the call itself is made by the Calls object the owner passes in. So the same
// code runs under the tests (with a clock they set), the fuzzer and the real modem.
//
// Commands (letters in either case, chained on one line after "AT", spaces ignored):
//   A answer (no calls come in: NO CARRIER)      D[T|P]number dial; DL dials the last number
//   En echo 0/1     Hn hang up (0) or nothing (1)   In information 0-4     On back on line
//   Qn quiet 0/1    Vn verbal 0/1    Xn result set 0-4    Z reset    Sn? Sn=v Sn registers
//   &Cn carrier 0 always on, 1 with the call     &Dn DTR 0 ignored, 1 command mode, 2 hang up,
//   3 hang up and reset     &F factory settings     &V show the settings
//   Any other command, also with the prefixes \ % * # $ and +, is taken and answered OK.
//   "A/" repeats the last command line at once.
//
// CONNECT names the DTE speed (the speed the program set) under X1 and above, with the
// numeric code that modems used for that speed (5 for 1200, 10 for 2400, 12 for 9600, ...; 1
// for speeds without a code of their own); X0 gives plain CONNECT (1). A refused call is BUSY
// under X3 and X4 and NO CARRIER below; every other call that cannot be made (no answer within
// S7 seconds, no route to the host, a name that does not resolve) is NO CARRIER. A failed call is
// reported no sooner than kShortestFailedCallMs after its dial, as the quickest failure of a
// dial on a telephone line takes, so that a redialer without a pause calls no host more than once
// a second; a character from the program or DTR dropped still ends the dial at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace harbelin {

// Result codes by their numeric form.
enum class ModemResult : uint8_t {
  kOk = 0,
  kConnect = 1,
  kRing = 2,
  kNoCarrier = 3,
  kError = 4,
  kNoDialtone = 6,
  kBusy = 7,
  kNoAnswer = 8,
};

// Why a dial did not connect.
enum class CallFailure { kRefused, kTimedOut, kNoRoute, kFailed };

class ModemCommands {
 public:
  // What the interpreter asks of the part of the modem that makes calls.
  class Calls {
   public:
    virtual ~Calls() = default;
    // Starts a call to what was dialled (the text after D and its T or P, trimmed). The owner
    // answers later with CallConnected or CallFailed.
    virtual void Dial(const std::string& number) = 0;
    // Ends the call or the dial in progress; nothing more is reported about it.
    virtual void HangUp() = 0;
  };

  // A modem as it comes from the factory: E1 Q0 V1 X4 &C1 &D2, no call, DTR low.
  explicit ModemCommands(Calls& calls);

  // Takes bytes from the program, received at now_ms (a monotonic clock). In command mode they
  // are commands; on line they are appended to *to_line for the call, while the escape
  // sequence is watched for.
  void FromDte(const uint8_t* data, size_t n, int64_t now_ms, std::string* to_line);

  // The owner's reports about the call started by Calls::Dial, at now_ms. Reports that come when
  // no dial or call is in progress are ignored. A failure that comes sooner than
  // kShortestFailedCallMs after the dial is said by the Tick at that time.
  void CallConnected(int64_t now_ms);
  void CallFailed(CallFailure why, int64_t now_ms);
  // The board ended the call (or the connection broke).
  void CallEnded();
  // The dial in progress waits for the user (a question of the call): its time-out starts again
  // from now_ms.
  void HoldDial(int64_t now_ms);

  void SetDtr(bool on);
  // The speed at which the program talks to the modem; CONNECT names it.
  void SetDteSpeed(uint32_t bps) { dte_bps_ = bps; }

  // Milliseconds from now_ms until Tick has work (the escape's guard time, the dial time-out);
  // -1 when no timer runs.
  int TimeoutMs(int64_t now_ms) const;
  void Tick(int64_t now_ms);

  // Carrier detect as the modem reports it (see &C).
  bool Carrier() const;
  // True while data passes between the program and the call.
  bool OnLine() const { return mode_ == Mode::kOnLine; }
  // True while a call is up, on line or held in command mode after "+++".
  bool InCall() const { return mode_ == Mode::kOnLine || mode_ == Mode::kHeld; }
  bool Dialing() const { return mode_ == Mode::kDialing; }

  // What the modem has said to the program since the owner last emptied it.
  std::string& Output() { return out_; }

  uint8_t Register(int n) const { return regs_[static_cast<size_t>(n) & 0xFF]; }

  // The longest command line kept (after "AT"); a longer one is answered ERROR.
  static constexpr size_t kMaxLine = 255;
  // The least time from a dial to its BUSY or NO CARRIER.
  static constexpr int64_t kShortestFailedCallMs = 1000;

 private:
  enum class Mode { kIdle, kDialing, kOnLine, kHeld };
  enum class Scan { kSeekA, kSeekT, kLine };

  void Reset();
  void CommandByte(uint8_t b, int64_t now_ms);
  void Execute(const std::string& line, int64_t now_ms);
  bool Dial(std::string number, int64_t now_ms);
  void EndCall();
  void WatchEscape(uint8_t b, int64_t now_ms);
  void EnterHeld();
  int64_t GuardMs() const { return int64_t{regs_[12]} * 20; }

  void Result(ModemResult result);
  void ConnectResult();
  // Information text: each line ended by CR LF, after a CR LF of its own in verbal mode.
  void Info(const std::vector<std::string>& lines);
  std::vector<std::string> Settings() const;

  Calls& calls_;
  std::string out_;
  std::array<uint8_t, 256> regs_{};
  bool echo_ = true, quiet_ = false, verbal_ = true;
  int results_ = 4, carrier_mode_ = 1, dtr_mode_ = 2;
  bool dtr_ = false;
  uint32_t dte_bps_ = 2400;

  Mode mode_ = Mode::kIdle;
  Scan scan_ = Scan::kSeekA;
  std::string line_, last_line_, last_number_;
  bool line_too_long_ = false;
  int last_register_ = 0;

  int64_t dial_deadline_ = 0;
  int64_t dialed_at_ = 0;
  // A failed dial whose result waits for kShortestFailedCallMs to pass.
  bool failure_held_ = false;
  ModemResult held_result_ = ModemResult::kNoCarrier;
  int64_t last_dte_ms_ = 0;
  int escape_count_ = 0;
  bool escape_armed_ = false;
  int64_t escape_at_ = 0;
};

}  // namespace harbelin
