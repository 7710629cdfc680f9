/*
 * Turns each menu choice into one question whose answer goes straight into the configuration
 * record. The three paths are stored as typed, while the dialing directory's name is checked first
 * and asked for until it passes.
 */
#include "setup/directories_setup.h"

#include <string>

#include "config/config_record.h"
#include "platform/console/console.h"
#include "setup/setup_screen.h"
#include "ui/line_input.h"

namespace harbelin {
namespace {

void AskPath(std::string_view prompt, PString<50>& field) {
  Write(prompt);
  // The field's present text is offered for editing, and the result replaces it.
  StoreText(field, InputLineHelp(field.view(), 40, 0));
}

void AskDirectory(int choice) {
  ConfigRecord& config = Config();
  switch (choice) {
    case 1:
      AskPath("   Upload Directory: ", config.UploadDir);
      break;
    case 2:
      AskPath(" Download Directory: ", config.DownloadDir);
      break;
    case 3:
      AskPath("     Path to editor: ", config.EditorPath);
      break;
    case 4:
      // Offered as "harbelin" whatever the field holds. A stem that leaves the working
      // directory would stop every later start, so it is asked again.
      for (;;) {
        Write("     Name of default dialing directory: ");
        const std::string stem = InputLine("harbelin", 8);
        // The field is written only after this check, so it keeps its old name while refused
        // answers are asked again.
        if (IsDirectoryStem(stem)) {
          StoreText(config.DefaultDirectory, stem);
          // Leaves only the asking loop; the break after the loop leaves the switch.
          break;
        }
        ShowSetupFailure("Not a directory name: " + stem,
                         "The name is a file's stem in this directory, without a \"/\".");
      }
      break;
  }
}

}  // namespace

void DirectoriesSetup() {
  static const MenuRecord kMenu =
      MakeMenu("Directories", {"Upload Dir", "Download Dir", "Editor", "Phone Book"}, "UDEP");
  RunSubScreen(kMenu, true, AskDirectory);
}

}  // namespace harbelin
