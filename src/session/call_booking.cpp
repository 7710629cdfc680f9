/*
 * Notices when a call ends and books its time. BookEndedCall compares the carrier with
 * TheTerminal.WasOnline, left by the look before, and on a drop has BookCall write the log and add
 * the seconds. The same look keeps CallKnown, which the dialer's notes also set and clear and
 * CallOnLine reads.
 */
#include "session/call_booking.h"

#include <string>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "platform/console/console.h"
#include "serial/com.h"
#include "session/call_log.h"
#include "session/line_speed.h"
#include "session/terminal_state.h"
#include "ui/failure_box.h"
#include "ui/text_helpers.h"

namespace harbelin {
namespace {

void BookCall() {
  WriteLog("Disconnected, elapsed time " + ElapsedString(CallSeconds()).substr(0, 8));
  const int seconds = CallSeconds();
  AddSeconds(CurrentEntry.TotalTime, seconds);
  HeldRecord found = HeldRecord::kTheBoard;
  const DosStatus booked = UpdateHeldRecord(
      [seconds](DialEntry& record) { AddSeconds(record.TotalTime, seconds); }, &found);
  const std::string entry =
      "Time not booked: entry " + std::to_string(CurrentRecord + 1) + " of " + HeldRecordFile();
  if (found == HeldRecord::kDeleted) {
    WriteLog(entry + " was deleted");
  } else if (found == HeldRecord::kAnotherBoard) {
    WriteLog(entry + " no longer holds " + CurrentEntry.Name.str());
  }
  // Cleared only now, since the entry's number in the log text comes from it.
  CurrentRecord = kNoRecord;
  if (!booked.ok()) {
    ShowFailure(Config().DialogColor, "Cannot add the call's time to " + HeldRecordFile(),
                booked.message());
  }
}

}  // namespace

int CallSeconds() {
  // 18.2 ticks make a second and the fraction is cut: 100 ticks give 5.
  return static_cast<int>(TickCount() / 18.2);
}

bool BookEndedCall(bool carrier) {
  const bool ended = !carrier && TheTerminal.WasOnline && CurrentRecord <= 127;
  if (ended) BookCall();
  const bool now = com_carrier();
  // The pace a board asked for ends with its call.
  if (TheTerminal.WasOnline && !now) ForgetBoardSpeed();
  if (!now) {
    TheTerminal.CarrierSeenDown = true;
    TheTerminal.CallKnown = false;
  } else if (!TheTerminal.WasOnline && TheTerminal.CarrierSeenDown) {
    TheTerminal.CallKnown = true;
  }
  // Set last: the tests above need the previous look's value.
  TheTerminal.WasOnline = now;
  return ended;
}

// CallKnown can outlast the carrier until the next look, so the carrier is asked too.
bool CallOnLine() {
  return TheTerminal.CallKnown && com_carrier();
}

void NoteCallConnected() {
  TheTerminal.CallKnown = true;
}

void NoteCallHungUp() {
  TheTerminal.CallKnown = false;
}

}  // namespace harbelin
