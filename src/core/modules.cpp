/*
 * Brings the modules up in a fixed sequence, the screen first, and fills the key-command table and
 * the receive hook that the session works through.
 */
#include "core/modules.h"

#include "core/screen_commands.h"
#include "core/terminal.h"
#include "core/terminal_commands.h"
#include "dialing/dialing_commands.h"
#include "messages/message_commands.h"
#include "platform/dos/printer.h"
#include "script/script.h"
#include "serial/com.h"
#include "session/hooks.h"
#include "session/key_table.h"
#include "session/line_receiver.h"
#include "session/line_speed.h"
#include "setup/setup_module.h"
#include "transfer/transfer_module.h"
#include "ui/windows.h"

namespace harbelin {

void StartModules() {
  InitScreen();
  com_module_start();
  InitPrinter();
  InitDialing();
  AnsiModuleStart();
  SetLineSpeedOn(false);
  // The key commands: the terminal's own first, then each feature folder's.
  ClearKeyCommands();
  // Registrations must stay below ClearKeyCommands, which would drop earlier ones; clearing first
  // also lets the list run again without leftovers.
  RegisterTerminalCommands();
  RegisterScreenCommands();
  InitScript();
  StartSetup();
  RegisterMessageCommands();
  StartDialing();
  StartTransfer();
  Hooks.ShowReceived = ShowReceived;
}

}  // namespace harbelin
