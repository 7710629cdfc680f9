#include "dialing/directory_screen.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "config/config_record.h"
#include "dialing/directory_view_internal.h"
#include "dialing/entry_commands.h"
#include "dialing/redialer.h"
#include "platform/ascii.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {

namespace {

constexpr uint8_t kMarkSign = 0x10;
constexpr uint8_t kEnter = 13, kEsc = 27;

constexpr std::string_view kMainHeader =
    "Name                                   Number  Settings   Last On";
// The trailing blanks bring it to the width of the main header, so that a change of view leaves no
// letters of that header behind.
constexpr std::string_view kOtherHeader =
    "Password   Tot. Calls    Time on Save Macro     Script           ";

constexpr std::array<std::string_view, 5> kKeyLines = {
    " <ENTER> - Dial       U - Untag All",
    " <SPACE> - Mark       Home/End - Top/Bottom    O - Other info",
    " < ESC > - Exit       PgUp/PgDn - Scroll       S - Sort Directory",
    " <INS>/E - Edit       F - Text Search          P - Print Directory",
    " <DEL>/D - Delete     M - Manual Dial          L - Load Directory",
};

// The 23 lines take rows 2 to 24, just inside the 25-row window used with 10-row pages; one more
// would land on its bottom border.
constexpr std::array<std::string_view, 23> kHelpLines = {
    "               --- Dialing Directory Help ---",
    "",
    "",
    " [ENTER] - Press enter to dial the highlighted number.",
    " [SPACE] - Press space to mark a number.  After several numbers are",
    "           marked and return is pressed to dial one of them, Harbelin",
    "           will dial the #'s in the order you marked them until it",
    "           connects with one of them.",
    " \"M\"     - Manual dial.  It will ask you for a number, which it will",
    "           then dial.  If the number answers, Harbelin will attempt to",
    "           connect at the current baud rate.",
    " \"E\"     - Use this to edit the highlighted number.",
    " \"D\"     - Deletes the highlighted number.  Asks for confirmation.",
    " <ESC>   - Exits the dialing menu and returns to terminal mode.  Escape",
    "           can also be used to exit the dialing screen to the dialing",
    "           directory.",
    "   F     - Text find.  Finds a specific entry in the directory.",
    "   P     - Prints the dialing directory.",
    "   S     - Sort directory by # of calls or name.",
    "   L     - Load a different directory.",
    "",
    " PgUp, PgDn, and the arrow keys are used to move the highlight bar through",
    " the directory.",
};

// The last two digits typed, for the digit jump; blanks at each opening.
std::string digits = "  ";

int LastPage() {
  return (static_cast<int>(kDirectoryEntries) - View().RowsPerPage) / View().RowsPerPage;
}

DialEntry& TableEntry(int position) {
  return (*DirectoryTable())[static_cast<size_t>(position)];
}

// The entry number and the mark from column 4: " nn." then the mark sign and a blank, or two
// blanks. Entry 100 takes the leading blank, so that its mark stands in column 8 as every other.
std::string Prefix(int number, bool marked) {
  return PadLeft(std::to_string(number), 3) + (marked ? ".\x10 " : ".  ");
}

std::string OtherInfoLine(const DialEntry& e, int number, bool marked) {
  const uint64_t seconds = std::min<uint64_t>(Real48Seconds(e.TotalTime), INT32_MAX);
  return Prefix(number, marked) + PadRight(e.Password.view(), 15, " ") + "   " +
         PadLeft(std::to_string(e.TimesOn), 3) + "   " +
         ElapsedString(static_cast<int32_t>(seconds)) + "   " +
         PadRight(e.SaveMacro.view(), 10, " ") + "   " + e.Script.str();
}

// Row a's mark sign and colour: the bar, marked, or plain.
void PaintEntryBar(int row) {
  const ConfigRecord& config = Config();
  const DirectoryView& v = View();
  const int position = v.RowsPerPage * v.TopPage + row;
  const bool marked = v.IsMarked(position);
  WriteAt(8, row + 5, config.DirectoryColor,
          std::string(1, marked ? static_cast<char>(kMarkSign) : ' '));
  const uint8_t color = row == v.BarRow ? config.HiliteColor
                        : marked        ? config.MarkedColor
                                        : config.DirectoryColor;
  PaintAttr(4, 75, row + 5, color);
}

// The file name, the column header of ViewMode and the key lines, over a blanked key area.
void DrawDirectoryFrame() {
  const int r = View().RowsPerPage;
  WriteAt(50, 1, 0x0F, "[" + PadRight(DirectoryFileName.view(), 12, " ") + "]");
  DrawBox(2, r + 8, 79, r + 14, 0x0F, 0);
  WriteAt(10, 3, Config().DirectoryColor,
          View().ViewMode == DirectoryView::Mode::kMain ? kMainHeader : kOtherHeader);
  SetTextAttr(0x0F);
  for (size_t i = 0; i < kKeyLines.size(); ++i) {
    WriteAt(5, r + 9 + static_cast<int>(i), 0x0F, kKeyLines[i]);
  }
}

// Row a (0 to R - 1) of the page: its text in the view in force, then PaintEntryBar.
void DrawDirectoryRow(int row) {
  const DirectoryView& v = View();
  const int position = v.RowsPerPage * v.TopPage + row;
  const DialEntry& e = TableEntry(position);
  const bool marked = v.IsMarked(position);
  std::string t = v.ViewMode == DirectoryView::Mode::kMain
                      ? EntryLine(e, position + 1, marked, '\x07')
                      : OtherInfoLine(e, position + 1, marked);
  // Cut as well as filled, so that no stored text reaches the frame.
  t = PadRight(t, 73, " ").substr(0, 73);
  WriteAt(4, row + 5, Config().DirectoryColor, t);
  PaintEntryBar(row);
}

// The help window, until a key (an extended key is taken whole).
void ShowDirectoryHelp() {
  ExplodeDelay = 10;
  OpenWindow(1, 1, 80, View().RowsPerPage == 10 ? 25 : 26, 0x1F, 4);
  for (size_t i = 0; i < kHelpLines.size(); ++i) {
    WriteAt(2, 2 + static_cast<int>(i), 0x1F, kHelpLines[i]);
  }
  ReadExtKey();
  CloseWindow();
  ExplodeDelay = 0;
}

// Moves the bar to another row of the same page.
void MoveBar(uint16_t row) {
  const uint16_t former = View().BarRow;
  View().BarRow = row;
  PaintEntryBar(View().BarRow);
  PaintEntryBar(former);
}

void DigitJump(char digit) {
  digits = {digits[1], digit};
  const int n = static_cast<int>(DecimalValue(digits, 99).value_or(0)) - 1;
  if (n < 0) {
    digits = "  ";
    return;
  }
  if (n / View().RowsPerPage == View().TopPage) {
    MoveBar(static_cast<uint16_t>(n % View().RowsPerPage));
  } else {
    View().ShowPosition(n);
    DrawDirectoryPage();
  }
}

void LoadAnotherDirectory() {
  DrawPromptBox("Load which directory? ");
  const std::string typed = InputLine("", 30);
  // Nothing typed loads nothing: a way out of the prompt.
  if (!typed.empty()) {
    const PString<30> former = DirectoryFileName;
    // The name is set before the load because LoadDirectoryOrReport reads that file and names it
    // in its box; on failure the former name returns, to match the table that stayed.
    DirectoryFileName = typed + ".dir";
    if (!LoadDirectoryOrReport()) DirectoryFileName = former;
  }
  DrawDirectoryFrame();
  DrawDirectoryPage();  // the prompt box lies over entry rows on a tall screen
}

bool ManualDial() {
  DrawPromptBox("Enter # to manual dial: ");
  const std::string typed = InputLineHelp("", 30, 202);
  // A number typed by hand belongs to no entry: of the last board only the line format stays,
  // never its password, script, macro or statistics.
  DialEntry manual = EmptyEntry();
  manual.DataBits = CurrentEntry.DataBits;
  manual.Parity = CurrentEntry.Parity;
  manual.StopBits = CurrentEntry.StopBits;
  manual.Number = typed;
  manual.Baud = Config().Baud;
  manual.Name = "MANUAL DIAL";
  const bool connected = !manual.Number.empty() && RunRedialer(manual);
  DrawDirectoryPage();
  DrawDirectoryFrame();
  return connected;
}

// "Disable call waiting (N/y)? ": the key as answered, Esc counting as a blank.
uint8_t AskCallWaiting() {
  DrawBox(30, 21, 70, 23, 0x0F, 4);
  WriteAt(34, 22, 0x0F, "Disable call waiting (N/y)? ");
  uint8_t key = AsciiUpper(ReadExtKey().character);
  if (key == kEsc) key = ' ';
  WriteAt(62, 22, 0x0F, std::string(1, static_cast<char>(key)));
  View().DisableCallWaiting = key == 'Y';
  return key;
}

bool DialMarked() {
  const int position = View().HighlightedPosition();
  if (!View().IsMarked(position)) ToggleMark();
  // The entry is only looked at here: the board on line stays CurrentEntry until a dial starts.
  const DialEntry& entry = TableEntry(position);
  uint8_t answer = kEnter;
  if (Config().CallWaiting && !entry.Number.empty()) answer = AskCallWaiting();
  const bool connected = !entry.Number.empty() && answer != ' ' && RunRedialer(entry);
  DrawDirectoryPage();
  DrawDirectoryFrame();
  return connected;
}

// Carries out every entry of the key table that applies to the key, in the table's order.
// Returns true when the redialer connected.
bool DirectoryKey(ExtKey key) {
  const uint8_t ch = AsciiUpper(key.character);
  const uint8_t sc = ch == 0 ? key.scan : 0;
  DirectoryView& v = View();
  const int last_row = v.RowsPerPage - 1;
  bool page_up = sc == scan::kPgUp, page_down = sc == scan::kPgDn;
  if (sc == scan::kF1) ShowDirectoryHelp();
  if (sc == scan::kUp) {
    page_up = v.BarRow == 0;
    MoveBar(static_cast<uint16_t>(v.BarRow == 0 ? last_row : v.BarRow - 1));
  }
  if (sc == scan::kDown) {
    page_down = v.BarRow == last_row;
    MoveBar(static_cast<uint16_t>(v.BarRow == last_row ? 0 : v.BarRow + 1));
  }
  if (ch >= '0' && ch <= '9') DigitJump(static_cast<char>(ch));
  if (page_up) v.TopPage = static_cast<uint16_t>(v.TopPage == 0 ? LastPage() : v.TopPage - 1);
  if (page_down) v.TopPage = static_cast<uint16_t>(v.TopPage >= LastPage() ? 0 : v.TopPage + 1);
  if (sc == scan::kHome) v.TopPage = v.BarRow = 0;
  if (sc == scan::kEnd) {
    v.TopPage = static_cast<uint16_t>(LastPage());
    v.BarRow = static_cast<uint16_t>(last_row);
  }
  if (page_up || page_down || sc == scan::kHome || sc == scan::kEnd) DrawDirectoryPage();
  if (sc == scan::kIns || ch == 'E') {
    EditEntry(v.HighlightedPosition());
    DrawDirectoryRow(v.BarRow);
  }
  if (ch == ' ') ToggleMark();
  if (sc == scan::kDel || ch == 'D') {
    DeleteEntry(v.HighlightedPosition());
    DrawDirectoryRow(v.BarRow);
  }
  if (ch == 'S') SortDirectory();
  if (ch == 'O') {
    using enum DirectoryView::Mode;
    v.ViewMode = v.ViewMode == kMain ? kOtherInfo : kMain;
    DrawDirectoryFrame();
    DrawDirectoryPage();
  }
  if (ch == 'L') LoadAnotherDirectory();
  if (ch == 'U') {
    v.ClearMarks();
    DrawDirectoryPage();
  }
  if (ch == 'F') {
    FindEntry();
    DrawDirectoryFrame();
    DrawDirectoryPage();
  }
  if (ch == 'P') PrintDirectory();
  if (ch == 'M') return ManualDial();
  if (ch == kEnter) return DialMarked();
  return false;
}

}  // namespace

bool LoadDirectoryOrReport() {
  const DosStatus status = LoadDirectory();
  if (!status.ok()) {
    ShowFailure(Config().DialogColor,
                "Cannot read the dialing directory " + DirectoryFileName.str(), status.message());
    return false;
  }
  View().ClearMarks();
  View().DisableCallWaiting = false;
  return true;
}

bool RunDialingDirectory() {
  DirectoryTableHold hold;
  digits = "  ";
  View().RowsPerPage = Scr().Window().y2 >= 27 ? 20 : 10;
  const int r = View().RowsPerPage;
  // In range for this page size before anything is drawn: the last opening may have had
  // another.
  View().TopPage = View().BarRow = 0;
  if (!LoadDirectoryOrReport()) return false;
  const uint8_t color = Config().DirectoryColor;
  OpenWindow(1, 1, 80, r == 20 ? 35 : 25, color, 2);
  DrawBox(1, r + 6, 80, r + 15, 0x0F, 3);
  WriteAt(4, 1, 0x0F, "[Dialing Directory]");
  WriteAt(10, 3, color, std::string(kMainHeader) + "   ");
  DrawDirectoryFrame();
  DrawDirectoryPage();
  bool connected = false;
  for (;;) {
    const ExtKey key = ReadExtKey();
    if (key.character == kEsc) break;
    connected = DirectoryKey(key);
    if (connected) break;
  }
  CloseWindow();
  return connected;
}

std::string EntryLine(const DialEntry& e, int number, bool marked, char separator) {
  std::string t = PadRight(Prefix(number, marked) + e.Name.str(), 51, " ");
  // The number ends at the 51st character and covers the end of a long name.
  const size_t length = e.Number.size();
  t.erase(49 - length, length);
  return t + e.Number.str() + " " + PadLeft(std::to_string(e.Baud), 5) + separator +
         std::to_string(e.DataBits) + e.Parity + std::to_string(e.StopBits) + "   " +
         e.LastOn.str();
}

void DrawDirectoryPage() {
  for (int row = 0; row < View().RowsPerPage; ++row) DrawDirectoryRow(row);
}

void ToggleMark() {
  DirectoryView& v = View();
  const int position = v.HighlightedPosition();
  const auto used = v.MarkedList.begin() + v.MarkedCount;
  const auto at = std::find(v.MarkedList.begin(), used, position);
  if (at != used) {
    std::copy(at + 1, used, at);
    v.MarkedList[--v.MarkedCount] = kEmptyMark;
  } else if (v.MarkedCount < kMarkSlots) {
    v.MarkedList[v.MarkedCount++] = static_cast<uint16_t>(position);
  } else {
    ShowMessage("Only 25 entries can be marked.");
    Delay(1000);
    CloseWindow();
  }
  PaintEntryBar(v.BarRow);
}

// Rows 21 to 23 lie over the key lines with 10-row pages and over entry rows with 20-row pages.
// The box saves nothing beneath it, so the caller must redraw both the frame and the page
// afterwards.
void DrawPromptBox(std::string_view prompt) {
  DrawBox(30, 21, 70, 23, 0x0F, 4);
  WriteAt(31, 21, 0x0F, prompt);
  SetTextAttr(0x0F);
  GotoAbsolute(37, 22);
}

}  // namespace harbelin
