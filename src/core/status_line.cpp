#include "core/status_line.h"

#include <string>

#include "ansi/ansi.h"
#include "config/config_record.h"
#include "config/dial_entry.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "serial/com.h"
#include "session/call_log.h"
#include "session/terminal_state.h"
#include "ui/failure_box.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr std::string_view kBar = "\xB3";  // the single vertical line

int ElapsedSeconds() {
  return static_cast<int>(TickCount() / 18.2);
}

std::string Right(unsigned value, size_t width) {
  std::string digits = std::to_string(value);
  return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

void DrawFlags(int row, uint8_t color) {
  const ConfigRecord& config = Config();
  const bool flags[7] = {config.AddLineFeeds, config.LocalEcho,       Terminal.PrinterOn,
                         Terminal.AlarmSet,   Terminal.ScriptRunning, Terminal.CaptureOn,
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

// The end of a call to a dialed board: the log line, and the call's time added to its entry and
// to its record as the file holds it now, if that record still holds the same board. A file
// that cannot be written is reported; the time is then not booked there.
void BookCall() {
  WriteLog("Disconnected, elapsed time " + ElapsedString(ElapsedSeconds()).substr(0, 8));
  const int seconds = ElapsedSeconds();
  AddSeconds(CurrentEntry.TotalTime, seconds);
  DosStatus booked = UpdateBoardRecord(CurrentRecord, CurrentEntry, [seconds](DialEntry& record) {
    AddSeconds(record.TotalTime, seconds);
  });
  CurrentRecord = kNoRecord;
  if (!booked.ok()) {
    ShowFailure(Config().DialogColor, "Cannot add the call's time to " + DirectoryFileName.str(),
                booked.message());
  }
}

void RingAlarm() {
  const uint8_t dialog = Config().DialogColor;
  const WindowScope box(20, 13, 60, 15, dialog, 1);
  WriteCentered(20, 60, 14, dialog, "It is now " + Terminal.AlarmTime + "!");
  Console& console = TheConsole();
  while (!console.KeyPressed()) {
    console.Sound(500);
    console.Delay(100);
    console.Sound(1000);
    console.Delay(100);
  }
  console.NoSound();
  Terminal.AlarmSet = false;
}

// The call's side of a refresh: books a call whose carrier has gone since the last refresh,
// and notes the carrier for the next one. What the elapsed-time field then shows.
enum class CallField { kBlank, kElapsed, kNone };
CallField TrackCall(bool carrier) {
  CallField field = CallField::kBlank;
  if (carrier || Terminal.WasOnline) {
    if (!carrier && CurrentRecord <= 127) {
      BookCall();
      field = CallField::kNone;
    } else {
      field = CallField::kElapsed;
    }
  }
  Terminal.WasOnline = com_carrier();
  return field;
}

}  // namespace

void UpdateStatusLine() {
  Terminal.PassCount = 0;
  const ConfigRecord& config = Config();
  const uint8_t color = config.StatusColor;
  const int row = Scr().Window().y2 + 1;
  const bool carrier = com_carrier();
  const bool shown = row <= Scr().Rows();
  if (shown) {
    std::string head = " Harbelin " + std::string(kBar) + " " +
                       (carrier ? "On-Line  " : "Off-Line ") + std::string(kBar) + " " +
                       Right(config.Baud, 5) + " " + std::string(kBar) + " ";
    WriteAt(1, row, color, head);
    WriteAt(32, row, 0x3F, " F1 - Help ");
    WriteAt(43, row, color, " " + std::string(kBar));
    DrawFlags(row, color);
  }
  const CallField field = TrackCall(carrier);
  if (shown && field == CallField::kElapsed) {
    WriteAt(57, row, color, std::string(kBar) + " " + ElapsedString(ElapsedSeconds()));
  } else if (shown && field == CallField::kBlank) {
    WriteAt(57, row, color, std::string(11, ' '));
  }
  if (shown) {
    WriteAt(67, row, color,
            " " + std::string(kBar) + " " + TimeString() + " " + std::string(kBar) + " ");
  }
  if (Terminal.AlarmSet && TimeString() == Terminal.AlarmTime) RingAlarm();
}

void KeepCallBooks() {
  Terminal.PassCount = 0;
  TrackCall(com_carrier());
}

}  // namespace harbelin
