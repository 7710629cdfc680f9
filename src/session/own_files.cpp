/*
 * Compares a user's file name with the program's own names through SameFile, and turns a match
 * into a refusal box. The list is built on each call because the dialing directory's name is a
 * variable and must be read as it stands now.
 */
#include "session/own_files.h"

#include <string>

#include "ansi/ansi_mode.h"
#include "config/config_record.h"
#include "config/macro_file.h"
#include "config/protocol_file.h"
#include "platform/dos/dos_files.h"
#include "ui/failure_box.h"
#include "ui/help.h"

namespace harbelin {

bool IsOwnDataFile(std::string_view name) {
  const std::string_view own[] = {
      kConfigFileName, DirectoryFileName.view(), kMacroFileName, kProtocolFileName, kLogFileName,
      kHelpFileName,   kAnsiModeFileName};
  for (std::string_view file : own) {
    if (SameFile(name, file)) return true;
  }
  return false;
}

bool MayWriteUserFile(std::string_view what, std::string_view name) {
  if (!IsOwnDataFile(name)) return true;
  ShowFailure(Config().DialogColor, std::string(what) + std::string(name),
              "That is one of Harbelin's own files.");
  return false;
}

}  // namespace harbelin
