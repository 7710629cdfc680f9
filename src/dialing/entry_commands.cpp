/*
 * Carries out commands on the directory table in memory and on its file. Editing and deleting
 * change one table entry, then write its record, and hand the outcome to ReportFileFailure once
 * the window is closed. Sorting exchanges entries in place, rewrites the file and redraws the
 * page. The search only moves the bar of the shared DirectoryView, and the printout only reads.
 * Positions run from 0 to 99, while the user sees 1 to 100.
 */
#include "dialing/entry_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "dialing/directory_screen.h"
#include "dialing/directory_view_internal.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/dos/printer.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/menus.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kEnter = 13;
constexpr std::string_view kShade = "\xB2";
// The rows of the editor begin at column 21 and their first label takes 15 characters. The
// right-hand values start at column 60, 39 characters into the row.
constexpr int kFieldColumn = 36;

constexpr std::string_view kPrintHeader =
    "      Name                                   Number  Settings   Last On   ";

DialEntry& TableEntry(int position) {
  return (*DirectoryTable())[static_cast<size_t>(position)];
}

void ReportFileFailure(DosStatus status) {
  if (status.ok()) return;
  ShowFailure(Config().DialogColor, "Cannot write the dialing directory " + DirectoryFileName.str(),
              status.message());
}

// Edits a text field of the editor at its row, its text as the default. Only a changed text is
// stored, so that an unchanged field keeps the bytes behind its text.
template <size_t N>
void EditText(PString<N>& field, int row, int width, uint8_t topic) {
  GotoAbsolute(kFieldColumn, row);
  const std::string typed = InputLineHelp(field.view(), width, topic);
  if (typed != field.view()) field = typed;
}

// Asks until the text is exactly one of the seven speeds; a rejected text such as 2401 or 09600
// becomes the default of the next round.
uint16_t EditSpeed(uint16_t speed) {
  static constexpr std::array<uint16_t, 7> kSpeeds = {300, 1200, 2400, 9600, 14400, 19200, 38400};
  std::string text = std::to_string(speed);
  for (;;) {
    GotoAbsolute(kFieldColumn, 16);
    text = InputLineHelp(text, 5, 212);
    for (uint16_t s : kSpeeds) {
      if (text == std::to_string(s)) return s;
    }
  }
}

// A one-key field: writes the prompt at its place and reads keys (upper-cased) until Enter or
// one of the choices. Returns the choice, or 0 for Enter (the value stays).
uint8_t ReadChoice(int col, int row, std::string_view prompt, std::string_view choices) {
  WriteAt(col, row, 0x0F, prompt);
  for (;;) {
    const ExtKey key = ReadExtKey();
    if (key.character == kEnter) return 0;
    const uint8_t c = AsciiUpper(key.character);
    if (c != 0 && choices.find(static_cast<char>(c)) != std::string_view::npos) return c;
  }
}

// The index in rows fixes the screen row, 10 + index, and EditEntry edits at those same rows: Name
// is index 2 and row 12, SaveMacro index 9 and row 19. Move both together.
void DrawEditor(const DialEntry& e, int position) {
  const auto shaded = [](std::string_view text, int width) {
    return PadRight(text, width, kShade);
  };
  const std::string rows[] = {
      "  Edit Entry #" + std::to_string(position + 1),
      "",
      "  Name       : " + shaded(e.Name.view(), 25),
      "  Number     : " + shaded(e.Number.view(), 20),
      "  Password   : " + shaded(e.Password.view(), 15),
      "  Script     : " + shaded(e.Script.view(), 8),
      "  Baud       : " + PadLeft(std::to_string(e.Baud), 5) +
          "      Bits       : " + std::to_string(e.DataBits),
      "  Parity     : " + std::string(1, e.Parity) +
          "          Stop Bit   : " + std::to_string(e.StopBits),
      "  Times on   : " + shaded(std::to_string(e.TimesOn), 5),
      "  Save macro : " + shaded(e.SaveMacro.view(), 7),
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    WriteAt(21, 10 + static_cast<int>(i), 0x0F, rows[i]);
  }
}

// Whether the text b sorts after the text a: character codes compared from the start, a text
// that begins a longer one being the smaller, letter case counting.
bool TextAfter(std::string_view b, std::string_view a) {
  // The range of a comes first, so the result is a < b. The casts make codes from 0x80 up sort
  // after ASCII even where char is signed.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
  });
}

// Strictly after: equal keys give false, and so does an empty name b under 'N'.
bool SortsAfter(char key, const DialEntry& b, const DialEntry& a) {
  switch (key) {
    case '#':
      return b.TimesOn > a.TimesOn;
    case 'N':
      return TextAfter(b.Name.view(), a.Name.view()) && !b.Name.empty();
    case 'P':
      return TextAfter(b.Number.view(), a.Number.view());
    default:  // 'L': the dates as stored, month first
      return TextAfter(b.LastOn.view(), a.LastOn.view());
  }
}

}  // namespace

void EditEntry(int position) {
  // All answers go into this copy; the table and the file see them only after the last field.
  DialEntry e = TableEntry(position);
  OpenWindow(20, 9, 70, 21, 0x01, 2);
  WriteAt(60, 21, 0x1F, "F1-Help");
  DrawEditor(e, position);
  SetTextAttr(0x0F);
  EditText(e.Name, 12, 25, 204);
  EditText(e.Number, 13, 20, 205);
  EditText(e.Password, 14, 15, 211);
  EditText(e.Script, 15, 8, 210);
  e.Baud = EditSpeed(e.Baud);
  if (uint8_t c = ReadChoice(60, 16, "(7/8)", "78")) e.DataBits = static_cast<uint8_t>(c - '0');
  // The blanks wipe the rest of the prompt: the digit and five blanks more than cover the five
  // characters of (7/8). The parity and stop bit fields below do the same.
  WriteAt(60, 16, 0x0F, std::to_string(e.DataBits) + "     ");
  if (uint8_t c = ReadChoice(kFieldColumn, 17, "(E/O/N)", "EON")) e.Parity = static_cast<char>(c);
  WriteAt(kFieldColumn, 17, 0x0F, std::string(1, e.Parity) + "      ");
  if (uint8_t c = ReadChoice(60, 17, "(1/2)", "12")) e.StopBits = static_cast<uint8_t>(c - '0');
  WriteAt(60, 17, 0x0F, std::to_string(e.StopBits) + "    ");
  GotoAbsolute(kFieldColumn, 18);
  // The limit 65535 keeps the cast to uint16_t from losing digits; when DecimalValue gives no
  // value, the count becomes 0.
  e.TimesOn = static_cast<uint16_t>(
      DecimalValue(InputLineHelp(std::to_string(e.TimesOn), 5, 0), 65535).value_or(0));
  EditText(e.SaveMacro, 19, 7, 63);
  TableEntry(position) = e;
  CloseWindow();
  ReportFileFailure(WriteDirectoryRecord(static_cast<uint8_t>(position), e));
}

void DeleteEntry(int position) {
  OpenWindow(10, 19, 70, 21, 0x4F, 1);
  Write("Deleting " + TableEntry(position).Name.str() + ".  Are you sure? ");
  const uint8_t answer = AskYesNo();
  Scr().Put(answer);
  WriteLine();
  DosStatus status;
  if (answer == 'Y') {
    TableEntry(position) = EmptyEntry();
    status = WriteDirectoryRecord(static_cast<uint8_t>(position), TableEntry(position));
  }
  CloseWindow();
  ReportFileFailure(status);
}

void FindEntry() {
  DrawPromptBox("Find: ");
  DirectoryView& v = View();
  v.FindText = InputLine(v.FindText.view(), 30);
  const std::string wanted = UpperStr(v.FindText.view());
  const int from = v.HighlightedPosition();
  // The highlighted entry is tested first; from position 98 the order is 98, 99, 0, 1 and on to
  // 97. An empty search text stops at the first entry that has a name.
  for (size_t i = 0; i < kDirectoryEntries; ++i) {
    const int position = static_cast<int>((from + i) % kDirectoryEntries);
    const std::string name = UpperStr(TableEntry(position).Name.view());
    if (!name.empty() && name.find(wanted) != std::string::npos) {
      v.ShowPosition(position);
      return;
    }
  }
}

void SortDirectory() {
  const ConfigRecord& config = Config();
  const MenuRecord keys =
      MakeMenu("Sort on", {" (#) of calls", " (N)ame", " (P)hone #", " (L)ast Time on"}, "#NPL");
  int choice = 0;
  PullDownMenu(5, 5, config.MenuColor, config.MenuBarColor, keys, choice, true);
  if (choice == 0) return;
  const char key = keys.hot_letters[static_cast<size_t>(choice - 1)];
  int order = 0;
  PullDownMenu(6, 6, config.MenuColor, config.MenuBarColor,
               MakeMenu("Order", {"Ascending", "Descending"}, "AD"), order, true);
  const bool ascending = order == 1;  // Esc here means descending
  DirectoryEntries& table = *DirectoryTable();
  for (size_t i = 0; i + 1 < kDirectoryEntries; ++i) {
    for (size_t j = i + 1; j < kDirectoryEntries; ++j) {
      const bool after = SortsAfter(key, table[j], table[i]);
      // Ascending swaps unless table[j] sorts after table[i]: with B at i and A at j they change
      // places, and equal keys swap too, so ties may lose their order. Descending swaps only when
      // j is strictly after. In an ascending name sort the empty entries stay where they are.
      if ((ascending ? !after : after) && !table[j].Name.empty()) std::swap(table[i], table[j]);
    }
  }
  ReportFileFailure(RewriteDirectory());
  DrawDirectoryPage();
}

void PrintDirectory() {
  std::string text = std::string(kPrintHeader) + "\r\n";
  for (size_t k = 1; k <= kDirectoryEntries; ++k) {
    text +=
        PadRight(EntryLine(TableEntry(static_cast<int>(k - 1)), static_cast<int>(k), false, '-'),
                 70, " ") +
        "\r\n";
  }
  DosStatus status = PrinterWrite(text);
  // The flush runs only after a write that succeeded, so the box shows the first failure.
  if (status.ok()) status = PrinterFlush();
  if (!status.ok()) {
    ShowFailure(Config().DialogColor, "The directory could not be printed.", status.message());
  }
}

}  // namespace harbelin
