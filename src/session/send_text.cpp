/*
 * Reads a line, sends it and repeats, tracking two outcomes apart: status for the file and sending
 * for the line. Either one ends the loop, and at most one box is shown.
 */
#include "session/send_text.h"

#include "config/config_record.h"
#include "platform/dos/dos_files.h"
#include "serial/com.h"
#include "serial/line_send.h"
#include "ui/failure_box.h"

namespace harbelin {

bool SendTextFile(const std::string& name, bool add_cr) {
  TextFile file;
  DosStatus status = file.TryOpenRead(name);
  std::string line;
  bool sending = true;
  while (status.ok() && sending && !file.Eof()) {
    status = file.TryReadLine(line, 255);
    if (!status.ok()) break;
    if (add_cr) line.push_back('\r');
    sending = SendBytes(line);
  }
  // Skipped after a read error, so that the close cannot overwrite the message to be shown.
  if (status.ok()) status = file.TryClose();
  if (!status.ok()) {
    ShowFailure(Config().DialogColor, "Cannot send " + name, status.message());
  } else if (!sending) {
    ReportStoppedSend(name);
  }
  return status.ok() && sending;
}

void ReportStoppedSend(std::string_view what) {
  ShowFailure(Config().DialogColor, "Sending " + std::string(what) + " stopped.",
              com_carrier() ? "Esc was pressed." : "The carrier was lost.");
}

}  // namespace harbelin
