/*
 * Dials one entry by presenting it to the redialer as the single marked entry of a freshly loaded
 * directory.
 */
#include "dialing/dial_by_number.h"

#include <string>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "dialing/directory_screen.h"
#include "dialing/directory_view_internal.h"
#include "dialing/redialer.h"
#include "ui/failure_box.h"
#include "ui/windows.h"

namespace harbelin {

bool DialEntryNumber(int number) {
  if (number < 1 || number > static_cast<int>(kDirectoryEntries)) {
    ShowFailure(Config().DialogColor, "There is no directory entry " + std::to_string(number) + ".",
                "Entries are numbered 1 to 100.");
    return false;
  }
  DirectoryTableHold hold;
  if (!LoadDirectoryOrReport()) return false;
  SaveAndClearScreen();
  DirectoryView& v = View();
  v.RowsPerPage = 10;
  // The mark must follow the load, which clears all marks. Numbers count from 1 and positions from
  // 0, so entry 100 is marked as 99.
  v.MarkedList[0] = static_cast<uint16_t>(number - 1);
  v.MarkedCount = 1;
  const bool connected = RunRedialer((*DirectoryTable())[v.MarkedList[0]]);
  CloseWindow();
  return connected;
}

}  // namespace harbelin
