/*
 * Hands the same SetupMenu function to two hooks, the key table's and the first run's.
 */
#include "setup/setup_module.h"

#include "config/config_record.h"
#include "session/key_table.h"
#include "setup/setup_menu.h"

namespace harbelin {

void StartSetup() {
  RegisterKeyCommand(scan::kAltS, SetupMenu);
  SetFirstRunSetup(SetupMenu);
}

}  // namespace harbelin
