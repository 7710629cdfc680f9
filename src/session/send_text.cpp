/*
 * Sends a text file to the line one line at a time and tells the user in a box when that fails or
 * is stopped. The file status and the stop travel side by side through the loop, and either one
 * ends it. A stop goes to ReportStoppedSend, which words the headline and leaves the reason and
 * any command still to run to ReportStop.
 */
#include "session/send_text.h"

#include "config/config_record.h"
#include "platform/console/keys.h"
#include "platform/dos/dos_files.h"
#include "serial/com.h"
#include "serial/line_send.h"
#include "session/key_table.h"
#include "ui/failure_box.h"

namespace harbelin {

bool SendTextFile(const std::string& name, bool add_cr) {
  TextFile file;
  DosStatus status = file.TryOpenRead(name);
  std::string line;
  SendStop stop;
  while (status.ok() && !stop.stopped() && !file.Eof()) {
    status = file.TryReadLine(line, 255);
    if (!status.ok()) break;
    if (add_cr) line.push_back('\r');
    stop = SendBytes(line);
  }
  // Reached after a stop as well, so the file is closed then too; a failing close makes the send
  // count as failed.
  if (status.ok()) status = file.TryClose();
  if (!status.ok()) {
    ShowFailure(Config().DialogColor, "Cannot send " + name, status.message());
  } else if (stop.stopped()) {
    ReportStoppedSend(name, stop);
  }
  return status.ok() && !stop.stopped();
}

namespace {

std::string StopReason(SendStop stop) {
  switch (stop.why) {
    case SendStop::Why::kEscape:
      return "Esc was pressed.";
    case SendStop::Why::kCommandKey:
      // Scan codes of Alt with a letter do not follow the alphabet, so each letter is tried; a
      // code that matches none gives an empty reason.
      for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (scan::AltLetter(letter) == stop.command)
          return "Alt-" + std::string(1, letter) + " was pressed.";
      }
      break;
    case SendStop::Why::kLineStuck:
      return "The line still takes nothing.";
    case SendStop::Why::kCarrierLost:
      return "The carrier was lost.";
    case SendStop::Why::kNone:
    case SendStop::Why::kEnding:
      break;
  }
  return "";
}

}  // namespace

void ReportStoppedSend(std::string_view what, SendStop stop) {
  ReportStop("Sending " + std::string(what) + " stopped.", stop);
}

void ReportStop(std::string_view headline, SendStop stop, bool carry_out) {
  if (stop.why == SendStop::Why::kEnding) return;  // the program ends; nothing is shown
  ShowFailure(Config().DialogColor, headline, StopReason(stop));
  if (carry_out && stop.why == SendStop::Why::kCommandKey) RunKeyCommand(stop.command);
}

}  // namespace harbelin
