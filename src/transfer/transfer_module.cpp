/*
 * One call binds each transfer menu to both its key and its File menu item.
 */
#include "transfer/transfer_module.h"

#include "session/key_table.h"
#include "transfer/transfer_menus.h"

namespace harbelin {

void StartTransfer() {
  RegisterKeyCommand(scan::kPgUp, UploadMenu, {MenuPane::kFile, 1, "Upload", 'U'});
  RegisterKeyCommand(scan::kPgDn, DownloadMenu, {MenuPane::kFile, 2, "Download", 'D'});
}

}  // namespace harbelin
