/*
 * Each call opens the log, adds one stamped line and closes it again, so no handle stays open
 * between events.
 */
#include "session/call_log.h"

#include <string>

#include "platform/dos/dos_files.h"
#include "session/own_files.h"
#include "ui/text_helpers.h"

namespace harbelin {

void WriteLog(std::string_view text) {
  TextFile log;
  log.Append(kLogFileName);
  log.WriteLine(DateString() + " " + TimeString() + ":  " + std::string(text));
  log.Close();
}

}  // namespace harbelin
