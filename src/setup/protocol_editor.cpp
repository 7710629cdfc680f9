/*
 * Cycles through reading the table, showing it as a menu, editing one entry and writing that entry
 * back. Each pass starts from the file, so the menu shows what is really stored there. Esc in the
 * menu or a failed read ends the cycle.
 */
#include "setup/protocol_editor.h"

#include <string>

#include "config/config_record.h"
#include "config/protocol_file.h"
#include "platform/console/console.h"
#include "setup/setup_screen.h"
#include "ui/line_input.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

bool ReadTable(ProtocolTable& table) {
  DosStatus status = ReadProtocolTable(table);
  if (!status.ok())
    ShowSetupFailure("Cannot read " + std::string(kProtocolFileName), status.message());
  return status.ok();
}

MenuRecord ProtocolMenu(const ProtocolTable& table) {
  MenuRecord menu = MakeMenu("External Protocols", {}, "1234567890");
  // Items keep the table's order, so choice n stands for record n - 1; the tenth is chosen with
  // the key 0.
  for (const ProtocolEntry& entry : table) menu.items[menu.count++] = entry.Name.str();
  return menu;
}

void AskField(std::string_view prompt, PString<30>& field) {
  Write(prompt);
  StoreText(field, InputLineHelp(field.view(), 29, 0));
}

void EditEntry(ProtocolEntry& entry) {
  OpenWindow(8, 14, 72, 16, 0x1F, 4);
  AskField("Name               : ", entry.Name);
  AskField("Upload Batch File  : ", entry.UploadBatch);
  AskField("Download Batch File: ", entry.DownloadBatch);
  CloseWindow();
}

}  // namespace

void ProtocolEditor() {
  for (;;) {
    ProtocolTable table;
    // No menu is open yet, so there is no window to close on this way out.
    if (!ReadTable(table)) return;
    int choice = 0;
    PullDownMenu(20, 5, Config().MenuColor, Config().MenuBarColor, ProtocolMenu(table), choice,
                 false);
    // The chosen record is read again: the file is opened for each step, as it may have
    // changed meanwhile.
    if (choice == 0 || !ReadTable(table)) {
      CloseWindow();
      return;
    }
    // Taken from the second reading, so fields the user leaves alone keep the file's latest
    // values.
    ProtocolEntry& entry = table[choice - 1];
    EditEntry(entry);
    DosStatus written = WriteProtocolEntry(static_cast<size_t>(choice - 1), entry);
    if (!written.ok()) {
      ShowSetupFailure("Cannot write " + std::string(kProtocolFileName), written.message());
    }
    CloseWindow();
  }
}

}  // namespace harbelin
