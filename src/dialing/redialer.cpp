#include "dialing/redialer.h"

#include <array>
#include <string_view>
#include <utility>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "config/long_passwords.h"
#include "dialing/directory_screen.h"
#include "dialing/directory_view_internal.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/line/call_questions.h"
#include "serial/com.h"
#include "serial/line_wait.h"
#include "session/call_booking.h"
#include "session/hang_up.h"
#include "session/init_string.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;
const std::string kEscResult(1, static_cast<char>(kEsc));

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kNumericResults = {{
    {"1", "CONNECT 300"},
    {"2", "RING"},
    {"3", "NO CARRIER"},
    {"4", "ERROR"},
    {"5", "CONNECT 1200"},
    {"6", "NO DIALTONE"},
    {"7", "BUSY"},
    {"8", "NO ANSWER"},
    {"10", "CONNECT 2400"},
}};

std::string Translated(const std::string& line) {
  for (const auto& [code, words] : kNumericResults) {
    if (line == code) return std::string(words);
  }
  return line;
}

bool Connected(const std::string& result) {
  return result.compare(0, 7, "CONNECT") == 0;
}

// The results after which the next attempt is dialled.
bool Redials(const std::string& result) {
  return result == "BUSY" || result == "NO CARRIER" || result == "None." ||
         result == "User aborted." || result == "OK";
}

int PanelRow(int offset) {
  return View().RowsPerPage + offset;
}

void ShowMessageLine(std::string_view text) {
  WriteAt(5, PanelRow(12), 0x07, text);
}

// T during the pause: a new pause for this run and later ones (in memory only).
void ChangePause(int& countdown) {
  OpenWindow(10, 10, 70, 12, Config().DialogColor, 2);
  Write("Pause how many seconds? ");
  Config().RedialPause = static_cast<uint16_t>(DecimalValue(InputLine("", 3), 999).value_or(0));
  countdown = Config().RedialPause;
  CloseWindow();
}

// The redial pause with its countdown. Returns false when the user pressed Esc.
bool Pause(const std::string& result, int& list_position) {
  int countdown = Config().RedialPause;
  ShowMessageLine(std::string(49, ' '));
  ShowMessageLine("Message:      seconds until cycle.");
  // The first attempt of a run (result "None.") is dialled at once.
  while (result != "None." && countdown > 0) {
    WriteAt(15, PanelRow(12), 0x07, PadLeft(std::to_string(countdown), 3));
    if (KeyPressed()) {
      const uint8_t key = AsciiUpper(ReadExtKey().character);
      if (key == kEsc) return false;
      if (key == 'T') {
        ChangePause(countdown);
      } else if (key == 'K') {
        // The bar is on the entry dialled last. Once it is unmarked (or when nothing was
        // marked), K has nothing left to take out of the list.
        if (View().IsMarked(View().HighlightedPosition())) {
          ToggleMark();
          --list_position;
        }
      } else {
        countdown = 1;
      }
    }
    --countdown;
    Delay(1000);
  }
  return true;
}

void LineFormat(const DialEntry& e) {
  if (e.Parity == 'N' && e.DataBits == 8) {
    com_set_parity(0, e.StopBits);
  } else if (e.Parity == 'E' && e.DataBits == 7) {
    com_set_parity(1, e.StopBits);
  } else if (e.Parity == 'O' && e.DataBits == 7) {
    com_set_parity(2, e.StopBits);
  }
}

// "Hang up first? (Y/n)": Y or Enter is yes, N or Esc no; other keys are not taken as either.
bool AskHangUpFirst() {
  const uint8_t dialog = Config().DialogColor;
  const WindowScope box(20, 12, 60, 14, dialog, 5);
  WriteCentered(20, 60, 13, dialog, "Hang up first? (Y/n)");
  for (;;) {
    const uint8_t key = AsciiUpper(ReadExtKey().character);
    if (key == 'Y' || key == kEnter) return true;
    if (key == 'N' || key == kEsc) return false;
  }
}

// A dial must never reach a call on line: the user hangs it up first (and it is booked), or
// nothing is dialled. A call that ended since the last look is booked before the next board
// becomes CurrentEntry.
bool LineFreeForDial() {
  BookEndedCall(com_carrier());
  if (CallOnLine()) {
    if (!AskHangUpFirst()) return false;
    HangUpInBox();
    NoteCallHungUp();
    BookEndedCall(com_carrier());
    com_flush_rx();  // the modem's NO CARRIER for the call hung up is not the dial's result
  }
  return true;
}

// Dials the next entry; false when a call on line was not hung up and nothing was dialled.
bool Attempt(DialEntry& e, int& list_position, int attempt, const std::string& started) {
  DirectoryView& v = View();
  if (v.MarkedCount > 0) {
    if (++list_position > v.MarkedCount) list_position = 1;
    const uint16_t position = v.MarkedList[static_cast<size_t>(list_position - 1)];
    e = (*DirectoryTable())[position];
    v.ShowPosition(position);
    DrawDirectoryPage();
  }
  if (!LineFreeForDial()) return false;
  CurrentEntry = e;
  CurrentRecord = kNoRecord;
  com_set_speed(e.Baud);
  LineFormat(e);
  WriteAt(5, PanelRow(8), 0x07, "Attempt #" + PadLeft(std::to_string(attempt), 4));
  WriteAt(5, PanelRow(9), 0x07, "Started: " + started + "     Now  : " + TimeString());
  WriteAt(5, PanelRow(10), 0x07,
          "Last on: " + e.LastOn.str() + "     Total: " + PadLeft(std::to_string(e.TimesOn), 4));
  WriteAt(5, PanelRow(14), 0x07, "ESC - Cancel   T - Change Delay  K - Kill  Space - Cycle");
  ShowMessageLine(
      PadRight("Message: Dialing " + e.Name.str() + " " + e.Number.str() + ".", 60, " "));
  // An SSH board reached through the built-in modem may ask for the entry's password.
  SetCallPassword(FullPassword(e.Password.view()));
  com_tx_string(Config().DialString.view());
  if (v.DisableCallWaiting) com_tx_string("*70");
  com_tx_string(e.Number.str() + "\r");
  return true;
}

// CONNECT: a marked entry counts the call, in CurrentEntry and in its record as the file holds
// it, and is unmarked; its record is held for the booking, and CurrentRecord names it (or none
// for a number that is no entry).
void BookConnection(int list_position) {
  if (list_position >= 1) {
    const auto position =
        static_cast<uint8_t>(View().MarkedList[static_cast<size_t>(list_position - 1)]);
    const std::string today = DateString();
    const auto count_call = [&today](DialEntry& e) {
      ++e.TimesOn;
      e.LastOn = today;
    };
    const DialEntry board = CurrentEntry;
    count_call(CurrentEntry);
    const DosStatus status = UpdateBoardRecord(position, board, count_call);
    ToggleMark();
    HoldBoardRecord(position, board);
    if (!status.ok()) {
      ShowFailure(Config().DialogColor, "Cannot count the call in " + DirectoryFileName.str(),
                  status.message());
    }
  }
  NoteCallConnected();
  if (Config().SoundOn) AlarmChime();
}

}  // namespace

bool RunRedialer(const DialEntry& unmarked) {
  WriteAt(4, PanelRow(6), 0x0F, "[Redialer]");
  DialEntry dialling = unmarked;
  int list_position = 0;
  AwaitInitAnswer();
  com_flush_rx();
  const std::string started = TimeString();
  std::string result = "None.";
  int attempt = 0;
  DrawBox(2, PanelRow(9), 78, PanelRow(14), 0x00, 0);
  for (;;) {
    if (Connected(result)) {
      BookConnection(list_position);
      return true;
    }
    if (Redials(result)) {
      if (!Pause(result, list_position)) return false;
      // The modem's answer to the call given up is not the next call's result.
      if (result == "User aborted.") com_flush_rx();
      if (!Attempt(dialling, list_position, ++attempt, started)) return false;
      result = "#";
    }
    result = ReadModemResult().substr(0, 30);
    if (result == kEscResult) return false;
  }
}

std::string ReadModemResult() {
  std::string line;
  bool line_ended = false;
  while (!KeyPressed()) {
    if (!line.empty() && line_ended) break;
    if (com_rx_empty()) {
      WaitForLine(-1);
      continue;
    }
    const uint8_t b = com_rx();
    line_ended = b == 13 || b == 10;
    if (!line_ended && line.size() < kMaxString) line.push_back(static_cast<char>(b));
  }
  std::string result = Translated(line);
  if (KeyPressed()) {
    const uint8_t key = AsciiUpper(ReadExtKey().character);
    com_tx(key);  // any character makes a Hayes modem abandon the call
    result = key == 'K'    ? "Killed."
             : key == ' '  ? "Cycled."
             : key == kEsc ? kEscResult
                           : "User aborted.";
  }
  WriteAt(5, PanelRow(13), 0x07, "Modem  : ");
  // Filled and cut to the 40 places of the modem line: a long line goes no further.
  WriteAt(14, PanelRow(13), 0x07, PadRight(result, 40, " ").substr(0, 40));
  return result;
}

}  // namespace harbelin
