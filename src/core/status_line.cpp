#include "core/status_line.h"

#include <string>

#include "config/config_record.h"
#include "platform/console/console.h"
#include "serial/com.h"
#include "session/call_booking.h"
#include "session/line_receiver.h"
#include "session/line_speed.h"
#include "session/terminal_state.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr std::string_view kBar = "\xB3";  // the single vertical line
// After the speed while line speed emulation holds the screen to it: "almost equal".
constexpr const char* kPacedMark = "\xF7";

std::string Right(unsigned value, size_t width) {
  std::string digits = std::to_string(value);
  return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

void DrawFlags(int row, uint8_t color) {
  const ConfigRecord& config = Config();
  const bool flags[7] = {config.AddLineFeeds,  config.LocalEcho,          TheTerminal.PrinterOn,
                         TheTerminal.AlarmSet, TheTerminal.ScriptRunning, TheTerminal.CaptureOn,
                         config.KeepLog};
  const uint8_t off = color & 0xF0;
  for (int i = 0; i < 7; ++i) {
    WriteAt(45 + i, row, flags[i] ? color : off, std::string_view("LEPASCF").substr(i, 1));
  }
  // The ANSI-BBS rendering shows in the five blank columns after the flags, only while it is on,
  // so that the classic line stays as it always was.
  if (TheReceiver().Mode() == AnsiMode::kBbs) {
    WriteAt(52, row, color, " BBS ");
  } else {
    WriteAt(52, row, off, "     ");
  }
}

void RingAlarm() {
  const uint8_t dialog = Config().DialogColor;
  const WindowScope box(20, 13, 60, 15, dialog, 1);
  WriteCentered(20, 60, 14, dialog, "It is now " + TheTerminal.AlarmTime + "!");
  Console& console = TheConsole();
  while (!console.KeyPressed()) {
    console.Sound(500);
    console.Delay(100);
    console.Sound(1000);
    console.Delay(100);
  }
  console.NoSound();
  TheTerminal.AlarmSet = false;
}

// The call's side of a refresh: books a call whose carrier has gone since the last refresh,
// and notes the carrier for the next one. What the elapsed-time field then shows.
enum class CallField { kBlank, kElapsed, kNone };
CallField TrackCall(bool carrier) {
  const bool was_online = TheTerminal.WasOnline;
  if (BookEndedCall(carrier)) return CallField::kNone;
  return carrier || was_online ? CallField::kElapsed : CallField::kBlank;
}

}  // namespace

void UpdateStatusLine() {
  TheTerminal.PassCount = 0;
  const ConfigRecord& config = Config();
  const uint8_t color = config.StatusColor;
  const int row = Scr().Window().y2 + 1;
  const bool carrier = com_carrier();
  const bool shown = row <= Scr().Rows();
  if (shown) {
    std::string head = " Harbelin " + std::string(kBar) + " " +
                       (carrier ? "On-Line  " : "Off-Line ") + std::string(kBar) + " " +
                       Right(config.Baud, 5) + (LineSpeedOn() ? kPacedMark : " ") +
                       std::string(kBar) + " ";
    WriteAt(1, row, color, head);
    WriteAt(32, row, 0x3F, " F1 - Help ");
    WriteAt(43, row, color, " " + std::string(kBar));
    DrawFlags(row, color);
  }
  const CallField field = TrackCall(carrier);
  if (shown && field == CallField::kElapsed) {
    WriteAt(57, row, color, std::string(kBar) + " " + ElapsedString(CallSeconds()));
  } else if (shown && field == CallField::kBlank) {
    WriteAt(57, row, color, std::string(11, ' '));
  }
  if (shown) {
    WriteAt(67, row, color,
            " " + std::string(kBar) + " " + TimeString() + " " + std::string(kBar) + " ");
  }
  if (TheTerminal.AlarmSet && TimeString() == TheTerminal.AlarmTime) RingAlarm();
}

void KeepCallBooks() {
  TheTerminal.PassCount = 0;
  TrackCall(com_carrier());
}

}  // namespace harbelin
