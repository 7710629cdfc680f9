#include "ui/help.h"

#include <array>
#include <filesystem>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "ui/line_input.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr size_t kMaxLine = 80;  // help lines are read at most this long
constexpr size_t kMaxSectionLines = 3;
constexpr int kBoxTextWidth = 75;  // the inside of the help box

constexpr unsigned char kBuiltInHelp[] = {
#include "harbelin_hlp.inc"
};

// The key reference: each line is the left column's text followed by the right column's.
const std::array<std::string, 21>& QuickHelpLines() {
  static const std::array<std::string, 21> lines = [] {
    const std::string bar = " \xB3", tee = " \xC3";
    auto rule = [&](int n) { return std::string(static_cast<size_t>(n), '\xC4'); };
    return std::array<std::string, 21>{
        "   Alt-A - Alarm            " + bar + " F1 - Help           ",
        "   Alt-B - Baud Rates       " + bar + " F2 - ANSI codes       ",
        "   Alt-C - Clear Screen     " + bar + " F3 - Foreign letters  ",
        "   Alt-D - Dialing Directory" + bar + " F4 - Tag Line         ",
        "   Alt-E - Local Echo       " + bar + " F5 - Save Macro       ",
        "   Alt-F - Send Vosslett    " + bar + " F6 - Password         ",
        "   Alt-H - Hang up          " + bar + " F10- MAIN MENU        ",
        "   Alt-I - Send init. string" + bar + " F9 - Line speed       ",
        "   Alt-J - Run a Script     " + bar + "                 ",
        "   Alt-L - Add Line Feeds   " + bar + "                 ",
        "   Alt-M - Edit Macros      " + tee + rule(26),
        "   Alt-P - Capture Screen   " + bar + " ^End - Break    ",
        "   Alt-Q - Quoting          " + bar + " ^Home- Capture  ",
        "   Alt-R - Drop to DOS      " + bar + "                 ",
        "   Alt-S - Setup            " + bar + "                    ",
        "   Alt-T - Toggle Printer   " + bar + "                    ",
        "   Alt-U - File Editor      " + tee + rule(27),
        "   Alt-V - 25/43/50 video   " + bar + " PgUp - Upload       ",
        "   Alt-X - EXIT             " + bar + " PgDn - Download     ",
        "   " + rule(26) + "\xC1" + rule(27),
        "        Shift F1-F10 - User definable macros      ",
    };
  }();
  return lines;
}

// What the help file holds for one section.
struct Lookup {
  enum { kShown, kAbsent, kNoFile } outcome;
  std::vector<std::string> lines;  // the section's text, or what is wrong with the file
};

Lookup NoFile(DosStatus status) {
  if (status.code == dos_error::kFileNotFound || status.code == dos_error::kPathNotFound) {
    return {Lookup::kNoFile, {"Help file harbelin.hlp not found."}};
  }
  return {Lookup::kNoFile,
          {"Help file harbelin.hlp cannot be read: " + std::string(status.message()) + "."}};
}

Lookup FindSection(uint8_t section) {
  TextFile file;
  if (DosStatus status = file.TryOpenRead(kHelpFileName); !status.ok()) return NoFile(status);
  std::string line;
  // False at the end of the file; a read error ends the lookup through `failed`.
  DosStatus failed;
  auto next_line = [&] {
    if (file.Eof()) return false;
    failed = file.TryReadLine(line, kMaxLine);
    return failed.ok();
  };
  const std::string key = "##" + std::to_string(section);
  bool found = false;
  while (!found && next_line() && line != "##END") found = line == key;
  Lookup lookup{found ? Lookup::kShown : Lookup::kAbsent, {}};
  while (found && next_line() && !line.starts_with("##")) {
    if (lookup.lines.size() < kMaxSectionLines) lookup.lines.push_back(line);
  }
  if (!failed.ok()) return NoFile(failed);
  return lookup;
}

// The help box with k lines of text; waits for a key and closes.
void ShowHelpBox(const std::vector<std::string>& lines) {
  const int k = static_cast<int>(lines.size());
  const WindowScope box(2, 9, 78, 10 + k, 0x3F, 2);
  WriteAt(4, 9, 0x4F, "[ HELP ]");
  WriteAt(50, 10 + k, 0x4F, "Press any key");
  // Written cell by cell so that a full-width last line cannot scroll the box.
  for (int j = 0; j < k; ++j) {
    WriteAt(3, 10 + j, 0x3F, std::string_view(lines[j]).substr(0, kBoxTextWidth));
  }
  ReadExtKey();
  ExplodeDelay = 0;
}

}  // namespace

void QuickHelp() {
  ExplodeDelay = 10;
  OpenWindow(1, 1, 80, 24, 0x1F, 4);
  const auto& lines = QuickHelpLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) WriteLine();
    Write(lines[i]);
  }
  for (ExtKey key = ReadExtKey(); key.character == 0; key = ReadExtKey()) HelpViewer(key.scan);
  CloseWindow();
  ExplodeDelay = 0;
}

void HelpViewer(uint8_t section) {
  Lookup lookup = FindSection(section);
  if (lookup.outcome == Lookup::kAbsent) return;
  ShowHelpBox(lookup.lines);
}

std::string_view BuiltInHelpText() {
  return {reinterpret_cast<const char*>(kBuiltInHelp), sizeof kBuiltInHelp};
}

bool EnsureHelpFile(std::string* why) {
  std::error_code ignored;
  if (std::filesystem::exists(ResolveFileName(kHelpFileName), ignored)) return true;
  const std::string_view text = BuiltInHelpText();
  // Written whole or not at all: a half-written file would pass for the help file from now on.
  DosStatus status = TryWriteWholeFile(
      kHelpFileName, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  if (status.ok()) return true;
  if (why != nullptr) *why = "Could not write harbelin.hlp: " + std::string(status.message()) + ".";
  return false;
}

}  // namespace harbelin
