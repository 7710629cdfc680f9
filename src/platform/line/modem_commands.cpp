#include "platform/line/modem_commands.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

#include "platform/ascii.h"

namespace harbelin {
namespace {

// S0 to S12 as a modem leaves the factory: rings to answer, ring count, escape character '+',
// carriage return, line feed, backspace, dial-tone wait, carrier wait (the dial time-out in
// seconds), comma pause, carrier detect time, carrier loss time, tone duration, and the escape
// guard time in fiftieths of a second.
constexpr uint8_t kFactoryRegisters[] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};

// Numbers in commands are cut off here, so that a hostile line of digits cannot overflow; every
// value the modem takes is far below it.
constexpr int kNumberCap = 100000;

char Upper(uint8_t c) {
  return static_cast<char>(AsciiUpper(c));
}

// Reads the decimal number at line[i], if any, advancing i past it; returns fallback when there
// are no digits.
int ReadNumber(const std::string& line, size_t& i, int fallback) {
  if (i >= line.size() || line[i] < '0' || line[i] > '9') return fallback;
  int value = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    value = std::min(value * 10 + (line[i] - '0'), kNumberCap);
    ++i;
  }
  return value;
}

const char* Verbal(ModemResult result) {
  switch (result) {
    case ModemResult::kOk:
      return "OK";
    case ModemResult::kConnect:
      return "CONNECT";
    case ModemResult::kRing:
      return "RING";
    case ModemResult::kNoCarrier:
      return "NO CARRIER";
    case ModemResult::kError:
      return "ERROR";
    case ModemResult::kNoDialtone:
      return "NO DIALTONE";
    case ModemResult::kBusy:
      return "BUSY";
    case ModemResult::kNoAnswer:
      return "NO ANSWER";
  }
  return "ERROR";
}

// The numeric CONNECT codes that modems gave for each DTE speed.
int ConnectCode(uint32_t bps) {
  struct Code {
    uint32_t bps;
    int code;
  };
  static constexpr Code kCodes[] = {{300, 1},    {600, 9},    {1200, 5},   {2400, 10},  {4800, 11},
                                    {7200, 13},  {9600, 12},  {12000, 14}, {14400, 15}, {19200, 16},
                                    {38400, 17}, {57600, 18}, {115200, 19}};
  for (const Code& c : kCodes) {
    if (c.bps == bps) return c.code;
  }
  return 1;
}

std::string ThreeDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", value);
  return text;
}

// Sets flag from a command's number; false (ERROR) for anything but 0 or 1.
bool SetFlag(int value, bool& flag) {
  if (value > 1) return false;
  flag = value == 1;
  return true;
}

bool SetLevel(int value, int highest, int& level) {
  if (value > highest) return false;
  level = value;
  return true;
}

}  // namespace

ModemCommands::ModemCommands(Calls& calls) : calls_(calls) {
  Reset();
}

void ModemCommands::Reset() {
  regs_.fill(0);
  std::copy(std::begin(kFactoryRegisters), std::end(kFactoryRegisters), regs_.begin());
  echo_ = true;
  quiet_ = false;
  verbal_ = true;
  results_ = 4;
  carrier_mode_ = 1;
  dtr_mode_ = 2;
  last_register_ = 0;
}

void ModemCommands::FromDte(const uint8_t* data, size_t n, int64_t now_ms, std::string* to_line) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = data[i];
    switch (mode_) {
      case Mode::kOnLine:
        to_line->push_back(static_cast<char>(b));
        WatchEscape(b, now_ms);
        break;
      case Mode::kDialing:
        // Any key abandons a dial, as on every Hayes modem; the line feed that some programs
        // send after the command's carriage return does not.
        if (b == regs_[4]) break;
        calls_.HangUp();
        mode_ = Mode::kIdle;
        Result(ModemResult::kNoCarrier);
        break;
      case Mode::kIdle:
      case Mode::kHeld:
        CommandByte(b, now_ms);
        break;
    }
  }
}

void ModemCommands::CommandByte(uint8_t b, int64_t now_ms) {
  const uint8_t c = b & 0x7F;  // commands are read without the parity bit
  if (scan_ == Scan::kLine && c == regs_[5]) {
    if (!line_.empty()) {
      line_.pop_back();
      if (echo_) out_ += "\b \b";
    }
    return;
  }
  if (echo_) out_.push_back(static_cast<char>(b));
  switch (scan_) {
    case Scan::kSeekA:
      if (Upper(c) == 'A') scan_ = Scan::kSeekT;
      break;
    case Scan::kSeekT:
      if (Upper(c) == 'T') {
        scan_ = Scan::kLine;
        line_.clear();
        line_too_long_ = false;
      } else if (c == '/') {
        scan_ = Scan::kSeekA;
        Execute(last_line_, now_ms);
      } else if (Upper(c) != 'A') {
        scan_ = Scan::kSeekA;
      }
      break;
    case Scan::kLine:
      if (c == regs_[3]) {
        scan_ = Scan::kSeekA;
        if (line_too_long_) {
          Result(ModemResult::kError);
        } else {
          last_line_ = line_;
          Execute(line_, now_ms);
        }
      } else if (c >= 0x20 && c < 0x7F) {
        if (line_.size() < kMaxLine) {
          line_.push_back(static_cast<char>(c));
        } else {
          line_too_long_ = true;
        }
      }
      // Other control characters are ignored, as modems did.
      break;
  }
}

void ModemCommands::Execute(const std::string& line, int64_t now_ms) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = Upper(static_cast<uint8_t>(line[i++]));
    bool ok = true;
    switch (c) {
      case ' ':
        break;
      case 'D':  // the number is the rest of the line
        if (Dial(line.substr(i), now_ms)) return;
        Result(ModemResult::kNoCarrier);
        return;
      case 'A':  // no call ever comes in to answer
        Result(ModemResult::kNoCarrier);
        return;
      case 'O':
        ReadNumber(line, i, 0);
        if (mode_ != Mode::kHeld) {
          Result(ModemResult::kNoCarrier);
          return;
        }
        mode_ = Mode::kOnLine;
        escape_count_ = 0;
        last_dte_ms_ = now_ms;
        ConnectResult();
        return;
      case 'Z':
        if (mode_ != Mode::kIdle) EndCall();
        Reset();
        Result(ModemResult::kOk);
        return;
      case 'E':
        ok = SetFlag(ReadNumber(line, i, 0), echo_);
        break;
      case 'Q':
        ok = SetFlag(ReadNumber(line, i, 0), quiet_);
        break;
      case 'V':
        ok = SetFlag(ReadNumber(line, i, 0), verbal_);
        break;
      case 'X':
        ok = SetLevel(ReadNumber(line, i, 0), 4, results_);
        break;
      case 'H': {
        const int value = ReadNumber(line, i, 0);
        if (value == 0 && mode_ != Mode::kIdle) EndCall();
        ok = value <= 1;
        break;
      }
      case 'I':
        switch (ReadNumber(line, i, 0)) {
          case 0:
            Info({"Harbelin internet modem"});
            break;
          case 1:
            Info({"Dial ATDT host[:port] for telnet (port 23 unless given),",
                  "ATDT raw:host:port for plain TCP, ATDT ssh:[user@]host[:port]",
                  "for SSH (user bbs, port 22 unless given), or a number listed",
                  "in harbelin.hosts as: number host[:port] (or raw: or ssh:)"});
            break;
          case 3:
            Info({"DTE speed " + std::to_string(dte_bps_)});
            break;
          case 4:
            Info({"Telnet: binary, suppress go-ahead, echo, window size, terminal type ANSI"});
            break;
          default:  // I2, the ROM test, always passes
            break;
        }
        break;
      case 'S': {
        const int reg = ReadNumber(line, i, last_register_);
        if (reg > 255) {
          ok = false;
          break;
        }
        last_register_ = reg;
        if (i < line.size() && line[i] == '=') {
          ++i;
          const int value = ReadNumber(line, i, 0);
          if (value > 255) {
            ok = false;
          } else {
            regs_[static_cast<size_t>(reg)] = static_cast<uint8_t>(value);
          }
        } else if (i < line.size() && line[i] == '?') {
          ++i;
          Info({ThreeDigits(regs_[static_cast<size_t>(reg)])});
        }
        break;
      }
      case '&': {
        const char k = i < line.size() ? Upper(static_cast<uint8_t>(line[i++])) : ' ';
        const int value = ReadNumber(line, i, 0);
        if (k == 'C') {
          ok = SetLevel(value, 1, carrier_mode_);
        } else if (k == 'D') {
          ok = SetLevel(value, 3, dtr_mode_);
        } else if (k == 'F') {
          Reset();
        } else if (k == 'V') {
          Info(Settings());
        }
        break;
      }
      case '+': {  // extended commands run to the next ';'
        const size_t end = line.find(';', i);
        i = end == std::string::npos ? line.size() : end + 1;
        break;
      }
      case '\\':
      case '%':
      case '*':
      case '#':
      case '$':
        if (i < line.size()) ++i;
        ReadNumber(line, i, 0);
        break;
      default:  // any other command is accepted and changes nothing
        ReadNumber(line, i, 0);
        break;
    }
    if (!ok) {
      Result(ModemResult::kError);
      return;
    }
  }
  Result(ModemResult::kOk);
}

bool ModemCommands::Dial(std::string number, int64_t now_ms) {
  auto trim = [&number] {
    const size_t first = number.find_first_not_of(' ');
    number.erase(0, first == std::string::npos ? number.size() : first);
    while (!number.empty() && (number.back() == ' ' || number.back() == ';')) number.pop_back();
  };
  trim();
  // T or P right after D chooses tone or pulse; a host name that begins with either letter
  // therefore needs ATDT before it.
  if (!number.empty() && (Upper(number[0]) == 'T' || Upper(number[0]) == 'P')) {
    number.erase(0, 1);
    trim();
  }
  if (number == "L" || number == "l") number = last_number_;
  if (number.empty()) return false;
  if (mode_ != Mode::kIdle) EndCall();
  last_number_ = number;
  mode_ = Mode::kDialing;
  dialed_at_ = now_ms;
  failure_held_ = false;
  HoldDial(now_ms);
  calls_.Dial(number);
  return true;
}

void ModemCommands::EndCall() {
  calls_.HangUp();
  mode_ = Mode::kIdle;
  escape_count_ = 0;
  escape_armed_ = false;
}

void ModemCommands::CallConnected(int64_t now_ms) {
  if (mode_ != Mode::kDialing || failure_held_) return;
  mode_ = Mode::kOnLine;
  last_dte_ms_ = now_ms;
  escape_count_ = 0;
  ConnectResult();
}

void ModemCommands::CallFailed(CallFailure why, int64_t now_ms) {
  if (mode_ != Mode::kDialing || failure_held_) return;
  // As a Hayes modem reports them, so that a dialer goes on to its next attempt: BUSY where the
  // result set has it, and NO CARRIER for every call that found no carrier, unanswered (S7 ran
  // out) or with no way to the host. NO ANSWER belongs to the quiet-answer dial modifier, which
  // this modem has not.
  held_result_ =
      why == CallFailure::kRefused && results_ >= 3 ? ModemResult::kBusy : ModemResult::kNoCarrier;
  failure_held_ = true;
  Tick(now_ms);
}

void ModemCommands::HoldDial(int64_t now_ms) {
  if (mode_ == Mode::kDialing)
    dial_deadline_ = now_ms + int64_t{std::max<uint8_t>(regs_[7], 1)} * 1000;
}

void ModemCommands::CallEnded() {
  if (!InCall()) return;
  mode_ = Mode::kIdle;
  escape_count_ = 0;
  escape_armed_ = false;
  scan_ = Scan::kSeekA;
  Result(ModemResult::kNoCarrier);
}

void ModemCommands::SetDtr(bool on) {
  const bool dropped = dtr_ && !on;
  dtr_ = on;
  if (!dropped) return;
  switch (dtr_mode_) {
    case 1:
      if (mode_ == Mode::kOnLine) EnterHeld();
      break;
    case 2:
    case 3:
      scan_ = Scan::kSeekA;
      if (mode_ != Mode::kIdle) {
        EndCall();
        Result(ModemResult::kNoCarrier);
      }
      if (dtr_mode_ == 3) Reset();
      break;
    default:
      break;
  }
}

void ModemCommands::WatchEscape(uint8_t b, int64_t now_ms) {
  const uint8_t escape = regs_[2];
  const int64_t guard = GuardMs();
  const bool silent_before = now_ms - last_dte_ms_ >= guard;
  last_dte_ms_ = now_ms;
  if (escape > 127 || b != escape) {  // S2 above 127 turns the escape off
    escape_count_ = 0;
    escape_armed_ = false;
    return;
  }
  if (guard == 0) {
    // Without a guard time three escape characters in a row are enough.
    if (++escape_count_ == 3) {
      escape_count_ = 0;
      EnterHeld();
    }
    return;
  }
  if (silent_before) {
    escape_count_ = 1;
  } else if (escape_count_ >= 1 && escape_count_ < 3) {
    ++escape_count_;
  } else {
    escape_count_ = 0;
  }
  escape_armed_ = escape_count_ == 3;
  escape_at_ = now_ms + guard;
}

void ModemCommands::EnterHeld() {
  mode_ = Mode::kHeld;
  scan_ = Scan::kSeekA;
  Result(ModemResult::kOk);
}

int ModemCommands::TimeoutMs(int64_t now_ms) const {
  int64_t next = -1;
  if (escape_armed_) next = escape_at_;
  if (mode_ == Mode::kDialing) {
    const int64_t due = failure_held_ ? dialed_at_ + kShortestFailedCallMs : dial_deadline_;
    next = next < 0 ? due : std::min(next, due);
  }
  if (next < 0) return -1;
  return static_cast<int>(std::clamp<int64_t>(next - now_ms, 0, INT_MAX));
}

void ModemCommands::Tick(int64_t now_ms) {
  if (escape_armed_ && now_ms >= escape_at_) {
    escape_armed_ = false;
    escape_count_ = 0;
    if (mode_ == Mode::kOnLine) EnterHeld();
  }
  if (mode_ == Mode::kDialing && failure_held_) {
    if (now_ms >= dialed_at_ + kShortestFailedCallMs) {
      failure_held_ = false;
      mode_ = Mode::kIdle;
      Result(held_result_);
    }
  } else if (mode_ == Mode::kDialing && now_ms >= dial_deadline_) {
    calls_.HangUp();
    CallFailed(CallFailure::kTimedOut, now_ms);
  }
}

bool ModemCommands::Carrier() const {
  return carrier_mode_ == 0 || InCall();
}

void ModemCommands::Result(ModemResult result) {
  if (quiet_) return;
  if (verbal_) {
    Info({Verbal(result)});
  } else {
    out_ += std::to_string(static_cast<int>(result));
    out_.push_back(static_cast<char>(regs_[3]));
  }
}

void ModemCommands::ConnectResult() {
  if (results_ == 0) {
    Result(ModemResult::kConnect);
  } else if (!quiet_) {
    if (verbal_) {
      Info({"CONNECT " + std::to_string(dte_bps_)});
    } else {
      out_ += std::to_string(ConnectCode(dte_bps_));
      out_.push_back(static_cast<char>(regs_[3]));
    }
  }
}

void ModemCommands::Info(const std::vector<std::string>& lines) {
  const char cr = static_cast<char>(regs_[3]), lf = static_cast<char>(regs_[4]);
  if (verbal_) {
    out_.push_back(cr);
    out_.push_back(lf);
  }
  for (const std::string& text : lines) {
    out_ += text;
    out_.push_back(cr);
    out_.push_back(lf);
  }
}

std::vector<std::string> ModemCommands::Settings() const {
  std::vector<std::string> lines = {
      "ACTIVE PROFILE:", std::string("E") + (echo_ ? "1" : "0") + " Q" + (quiet_ ? "1" : "0") +
                             " V" + (verbal_ ? "1" : "0") + " X" + std::to_string(results_) +
                             " &C" + std::to_string(carrier_mode_) + " &D" +
                             std::to_string(dtr_mode_)};
  std::string registers;
  for (int r = 0; r <= 12; ++r) {
    registers += r % 8 ? " S" : "S";
    registers += ThreeDigits(r).substr(1);
    registers += ':';
    registers += ThreeDigits(regs_[static_cast<size_t>(r)]);
    if (r % 8 == 7 || r == 12) {
      lines.push_back(registers);
      registers.clear();
    }
  }
  return lines;
}

}  // namespace harbelin
