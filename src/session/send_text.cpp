#include "session/send_text.h"

#include "config/config_record.h"
#include "platform/dos/dos_files.h"
#include "serial/com.h"
#include "ui/failure_box.h"

namespace harbelin {

bool SendTextFile(const std::string& name, bool add_cr) {
  TextFile file;
  DosStatus status = file.TryOpenRead(name);
  std::string line;
  while (status.ok() && !file.Eof()) {
    status = file.TryReadLine(line, 255);
    if (!status.ok()) break;
    com_tx_string(line);
    if (add_cr) com_tx(13);
  }
  if (status.ok()) status = file.TryClose();
  if (!status.ok()) ShowFailure(Config().DialogColor, "Cannot send " + name, status.message());
  return status.ok();
}

}  // namespace harbelin
