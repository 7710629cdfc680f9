#include "setup/directories_setup.h"

#include "config/config_record.h"
#include "platform/console/console.h"
#include "setup/setup_screen.h"
#include "ui/line_input.h"

namespace harbelin {
namespace {

void AskPath(std::string_view prompt, PString<50>& field) {
  Write(prompt);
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
      // Offered as "harbelin" whatever the field holds.
      Write("     Name of default dialing directory: ");
      StoreText(config.DefaultDirectory, InputLine("harbelin", 8));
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
