#include "session/call_log.h"

#include <string>

#include "config/config_record.h"
#include "platform/dos/dos_files.h"
#include "session/own_files.h"
#include "ui/failure_box.h"
#include "ui/text_helpers.h"

namespace harbelin {
namespace {

// Whether the last line failed and was reported: a log that cannot be written says so once,
// not at every line, until a line is written again.
bool failure_shown = false;

DosStatus AppendLine(std::string_view line) {
  TextFile log;
  DosStatus status = log.TryAppend(kLogFileName);
  if (status.ok()) status = log.TryWriteLine(line);
  if (log.IsOpen()) {
    if (DosStatus closed = log.TryClose(); status.ok()) status = closed;
  }
  return status;
}

}  // namespace

void WriteLog(std::string_view text) {
  const DosStatus status =
      AppendLine(DateString() + " " + TimeString() + ":  " + std::string(text));
  if (status.ok()) {
    failure_shown = false;
  } else if (!failure_shown) {
    failure_shown = true;
    ShowFailure(Config().DialogColor, "Cannot write the call log " + ResolveFileName(kLogFileName),
                status.reason());
  }
}

}  // namespace harbelin
