#include "transfer/transfer_menus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_record.h"
#include "config/protocol_file.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_system.h"
#include "session/call_log.h"
#include "session/hooks.h"
#include "session/key_table.h"
#include "session/send_text.h"
#include "session/terminal_state.h"
#include "transfer/line_relay.h"
#include "transfer/transfer_dirs.h"
#include "transfer/upload_files.h"
#include "transfer/xmodem.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/menus.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr std::string_view kUploadHot = "AXKYZ0123456789", kDownloadHot = "CXKYZ0123456789";
// How long a ZModem auto-download that cannot start is not reported again.
constexpr int64_t kRetoldAfterMs = 60 * 1000;

// Items 6 to 15 of both menus: the protocols of the file, [0] to [9].
MenuRecord ProtocolMenu(std::string_view title, const std::array<std::string_view, 5>& fixed,
                        std::string_view hot, const ProtocolTable& table) {
  MenuRecord menu;
  menu.title = title;
  for (size_t i = 0; i < fixed.size(); ++i) menu.items[i] = fixed[i];
  for (size_t i = 0; i < kProtocolCount; ++i) {
    menu.items[5 + i] = "[" + std::to_string(i) + "] - " + table[i].Name.str();
  }
  menu.hot_letters = hot;
  menu.count = 15;
  return menu;
}

bool ReadTable(ProtocolTable& table) {
  const DosStatus status = ReadProtocolTable(table);
  if (status.ok()) return true;
  ShowFailure(
      Config().DialogColor, "Cannot read the protocols in " + std::string(kProtocolFileName),
      status.code == dos_error::kDiskReadError ? "It must hold ten protocols." : status.message());
  return false;
}

int Choose(const MenuRecord& menu) {
  int choice = 0;
  PullDownMenu(25, 2, Config().MenuColor, Config().MenuBarColor, menu, choice, true);
  return choice;
}

std::string Decimal(unsigned n) {
  return std::to_string(n);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether a path lies inside the download directory, links followed.
bool InDownloadDirectory(const std::string& path) {
  char* real_file = realpath(path.c_str(), nullptr);
  char* real_directory = realpath(DownloadDirectory(TheTerminal.StartDirectory).c_str(), nullptr);
  const bool inside = real_file != nullptr && real_directory != nullptr &&
                      std::string_view(real_file).starts_with(std::string(real_directory) + "/");
  free(real_file);
  free(real_directory);
  return inside;
}

// A batch file: a plain name in the start directory (matched without regard to case), or a
// program named by its whole path in setup. "" when there is none, or when the name is some
// other path.
std::string FindBatch(std::string_view name, const std::string& start_directory) {
  if (name.starts_with('/')) return IsRegularFile(std::string(name)) ? std::string(name) : "";
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
    return {};
  }
  const std::string path = ResolveFileName(start_directory + "/" + std::string(name));
  return IsRegularFile(path) ? path : std::string();
}

// Says on the terminal how a transfer program that did not end by itself ended.
void TellEnd(ProgramEnd end) {
  std::string_view text;
  switch (end) {
    case ProgramEnd::kEscape:
      text = "Transfer ended with Esc.";
      break;
    case ProgramEnd::kAltH:
      text = "Transfer ended with Alt-H.";
      break;
    case ProgramEnd::kCarrier:
      text = "Transfer ended: the carrier was lost.";
      break;
    case ProgramEnd::kExited:
    case ProgramEnd::kTerminated:
      return;
  }
  if (WhereX() != 1) WriteLine();
  WriteLine(text);
}

struct Batch {
  std::string_view name;
  std::vector<std::string> args;
  std::string_view prefix = "/c ";  // of the command line shown; the user-defined ones have " /c "
  bool in_download_directory = false;
  bool show = false;         // the command line is written in the terminal window first
  std::string_view heading;  // a line on the cleared screen
  bool quiet = false;        // a failure is not told again (a sender repeating its start)
};

// The command line as it stands in the manual, for the screen.
std::string Shown(const Batch& batch) {
  std::string line = std::string(batch.prefix) + std::string(batch.name);
  for (const std::string& arg : batch.args) line += " " + arg;
  return line;
}

bool Enter(const std::string& directory, bool quiet = false) {
  const DosStatus entered = TryChangeDirectory(directory);
  if (!entered.ok() && !quiet)
    ShowFailure(Config().DialogColor, "Cannot enter the directory " + directory, entered.message());
  return entered.ok();
}

// Runs the batch file on the line, with the screen cleared meanwhile; false when it could not be
// run, after a box saying why unless the batch is quiet.
bool RunBatch(const Batch& batch) {
  auto fail = [&](const std::string& what, std::string_view why) {
    if (!batch.quiet) ShowFailure(Config().DialogColor, what, why);
    return false;
  };
  if (batch.name.empty()) {
    return fail("This protocol has no batch file.", "Name one in setup's external protocols.");
  }
  const std::string path = FindBatch(batch.name, TheTerminal.StartDirectory);
  if (path.empty()) {
    return fail("Cannot find the batch file " + std::string(batch.name),
                "It must be in " + TheTerminal.StartDirectory + " or named from /");
  }
  if (InDownloadDirectory(path)) {
    return fail("Cannot run " + std::string(batch.name),
                "It is in the download directory, which a board can fill.");
  }
  if (batch.in_download_directory) {
    const std::string directory = DownloadDirectory(TheTerminal.StartDirectory);
    const DosStatus made = PrepareDownloadDirectory(TheTerminal.StartDirectory);
    if (!made.ok()) return fail("Cannot make the download directory " + directory, made.message());
    if (!Enter(directory, batch.quiet)) return false;
  }
  if (batch.show) {
    if (WhereX() != 1) WriteLine();
    WriteLine(Shown(batch));
  }
  // A batch file without its execute bit is run by the shell, as DOS ran any .BAT.
  std::string line = "/c ";
  if (access(path.c_str(), X_OK) != 0) line += "/bin/sh ";
  line += ShellQuote(path);
  for (const std::string& arg : batch.args) line += " " + ShellQuote(arg);
  SaveAndClearScreen();
  if (!batch.heading.empty()) WriteLine(batch.heading);
  const RelayResult ran = RunOnTheLine(line);
  CloseWindow();
  if (batch.in_download_directory) Enter(TheTerminal.StartDirectory);
  TellEnd(ran.end);
  if (!ran.unread.empty() && Hooks.ShowReceived) Hooks.ShowReceived(ran.unread);
  // Alt-H still means what it means in the terminal.
  if (ran.end == ProgramEnd::kAltH) RunKeyCommand(scan::kAltH);
  return true;
}

std::string AskUploadFile() {
  OpenWindow(10, 13, 70, 15, Config().DialogColor, 1);
  Write("Filespec: ");
  std::string name = InputLineHelp(UploadPrompt(), 40, 200);
  CloseWindow();
  return name;
}

}  // namespace

void UploadMenu() {
  ProtocolTable table;
  if (!ReadTable(table)) return;
  const int choice = Choose(ProtocolMenu(
      "Uploads",
      {"[A] - ASCII", "[X] - Xmodem CRC", "[K] - Xmodem 1K", "[Y] - Ymodem", "[Z] - Zmodem"},
      kUploadHot, table));
  if (choice == 0) return;
  TheTerminal.TransferFileName = AskUploadFile();
  const std::string& spec = TheTerminal.TransferFileName;
  if (spec.empty()) return;
  const UploadFiles files = ExpandUploadSpec(spec);
  if (!files.missing.empty()) {
    ShowFailure(Config().DialogColor, "Cannot find the file " + files.missing, "Nothing was sent.");
    return;
  }
  WriteLog("Uploaded " + spec);
  if (choice == 1) {
    for (const std::string& file : files.names) {
      if (!SendTextFile(file, true)) return;
    }
    return;
  }
  Batch batch;
  batch.show = true;
  if (choice <= 5) {
    static constexpr std::string_view kBatches[] = {"xcrcup.bat", "x1kup.bat", "yup.bat",
                                                    "zup.bat"};
    batch.name = kBatches[choice - 2];
    batch.args = {Decimal(Config().Port)};
  } else {
    batch.name = table[choice - 6].UploadBatch.view();
    batch.args = {Decimal(Config().Port), Decimal(Config().Baud)};
    batch.prefix = " /c ";
  }
  batch.args.insert(batch.args.end(), files.names.begin(), files.names.end());
  RunBatch(batch);
}

void DownloadMenu() {
  ProtocolTable table;
  if (!ReadTable(table)) return;
  const int choice = Choose(ProtocolMenu("Download",
                                         {"[C] - Xmodem CRC", "[X] - Xmodem Checksum",
                                          "[K] - XModem 1K", "[Y] - Ymodem", "[Z] - Zmodem"},
                                         kDownloadHot, table));
  if (choice == 0) return;
  if (Config().KeepLog) {
    WriteLog("Downloaded with protocol " + std::string(1, kDownloadHot[choice - 1]));
  }
  Batch batch;
  batch.in_download_directory = true;
  batch.prefix = " /c ";
  switch (choice) {
    case 1:
    case 3:
      // Each block's header gives its size: the CRC receivers take both, the window's title
      // saying which came.
      XModemReceive(true, true, true);
      return;
    case 2:
      XModemReceive(false, true, false);
      return;
    case 4:
    case 5:
      batch.name = choice == 4 ? "ydown.bat" : "zdown.bat";
      batch.args = {Decimal(Config().Port)};
      break;
    default:
      batch.name = table[choice - 6].DownloadBatch.view();
      batch.args = {Decimal(Config().Port), Decimal(Config().Baud), TheTerminal.TransferFileName};
      break;
  }
  RunBatch(batch);
}

void RunAutoDownload(AutoDownload kind) {
  Batch batch;
  batch.args = {Decimal(Config().Port)};
  if (kind == AutoDownload::kMpt) {
    batch.name = "mptdown.bat";
    // Without its batch file the signal is only text.
    if (FindBatch(batch.name, TheTerminal.StartDirectory).empty()) return;
    // The signal's third-last byte, so that its bytes cannot start it a second time.
    ReplaceRecent(78, 0x40);
  } else if (kind == AutoDownload::kZmodem) {
    batch.name = "zdown.bat";
    batch.prefix = " /c ";
    batch.in_download_directory = true;
    batch.heading = "Starting ZModem auto-download.";
  } else {
    return;
  }
  // A sender repeats its start header for a while: what keeps the download from starting (no
  // zdown.bat, no download directory) is told once, not for every header; each header still
  // tries, so that a mended cause takes effect at the next one.
  static int64_t told_ms = -kRetoldAfterMs;
  batch.quiet = TheConsole().MonotonicMs() - told_ms < kRetoldAfterMs;
  if (!RunBatch(batch) && !batch.quiet) told_ms = TheConsole().MonotonicMs();
}

}  // namespace harbelin
