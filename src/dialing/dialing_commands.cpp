/*
 * Connects the dialing directory to the rest of the program through a start-up check, a key
 * command and a session hook. What follows a call made from the screen happens here, once
 * RunDialingDirectory reports a connection.
 */
#include "dialing/dialing_commands.h"

#include <string>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "dialing/dial_by_number.h"
#include "dialing/directory_screen.h"
#include "dialing/directory_view_internal.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "session/call_log.h"
#include "session/hooks.h"
#include "session/key_table.h"
#include "ui/text_helpers.h"

namespace harbelin {
namespace {

void DialingDirectory() {
  if (!RunDialingDirectory()) return;
  ResetTickCount();
  if (Config().KeepLog) {
    WriteLog("Connected to " + CurrentEntry.Name.str() + " at " + std::to_string(Config().Baud));
  }
  const std::string script = CurrentEntry.Script.str();
  // The script starts only if the hook is filled and the file exists; the hook gets the name
  // without .SCR.
  if (Hooks.StartScript && FileExists(script + ".SCR")) Hooks.StartScript(script);
}

}  // namespace

void InitDialing() {
  ResetDirectoryView();
  SetDirectoryCheck(CheckDefaultDirectory);
}

void CheckDefaultDirectory() {
  if (DefaultDirectoryExists()) return;
  WriteLine("Harbelin.dir not found --> Creating it.");
  CreateDefaultDirectory();
}

void StartDialing() {
  RegisterKeyCommand(scan::kAltD, DialingDirectory);
  Hooks.DialDirectoryEntry = DialEntryNumber;
}

}  // namespace harbelin
