#include "messages/quotes.h"

#include <optional>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "messages/borders.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "serial/com.h"
#include "serial/line_send.h"
#include "session/send_text.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/menus.h"
#include "ui/screen_dump.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;
constexpr int kTerminalRows = 24;
// A quote line is sent whole while it is shorter than this; longer ones are broken.
constexpr size_t kWrapAt = 70;

void Report(std::string_view what, std::string_view why) {
  ShowFailure(Config().DialogColor, what, why);
}

// Echoed line input at the cursor: what is typed is shown, Backspace rubs out, Enter ends and
// starts a new line. At most max_length characters. Empty for Esc.
std::optional<std::string> ReadEchoed(size_t max_length) {
  std::string text;
  for (;;) {
    const ExtKey key = ReadExtKey();
    if (key.character == kEsc) return std::nullopt;
    if (key.character == kEnter) {
      WriteLine();
      return text;
    }
    if (key.character == kBackspace && !text.empty()) {
      Write("\b \b");
      text.pop_back();
    } else if (key.character >= ' ' && text.size() < max_length) {
      Scr().Put(key.character);
      text.push_back(static_cast<char>(key.character));
    }
  }
}

// Asks for a terminal row number until one of 1 to 24 is given, ringing the bell at anything
// else. Empty for Esc.
std::optional<int> AskRow(std::string_view prompt) {
  for (;;) {
    Write(prompt);
    const std::optional<std::string> answer = ReadEchoed(2);
    if (!answer) return std::nullopt;
    const bool digits =
        !answer->empty() && answer->find_first_not_of("0123456789") == std::string::npos;
    const int row = digits ? std::stoi(*answer) : 0;
    if (row >= 1 && row <= kTerminalRows) return row;
    Scr().Put(7);
  }
}

// Breaks text (at least kWrapAt long) behind the prefix: the part before the break goes to
// out, and the rest, behind the prefix again, is returned. The break is the last blank after
// the prefix at or before character 70, which is dropped; without one, character 70 begins the
// rest. Of the rest, the last character (the blank the screen dump adds to each row) gives way
// to one blank.
std::string Break(const std::string& text, const std::string& prefix,
                  std::vector<std::string>& out) {
  size_t blank = kWrapAt;  // 1-based position
  while (blank > prefix.size() && text[blank - 1] != ' ') --blank;
  const bool found = blank > prefix.size();
  const size_t head = found ? blank - 1 : kWrapAt - 1;  // characters sent
  const size_t rest = found ? blank : kWrapAt - 1;      // index where the rest begins
  out.push_back(text.substr(0, head) + "\r");
  const size_t end = text.size() - 1;
  return prefix + (rest < end ? text.substr(rest, end - rest) : std::string()) + " ";
}

// The quote as it goes to the line, piece by piece.
std::vector<std::string> BuildQuote(const std::vector<std::string>& lines, const BorderRecord& b,
                                    bool framed) {
  const std::string prefix = b.LeftSide.str();
  std::vector<std::string> out;
  if (framed) {
    out.push_back(b.UpperLeft.str() + Replicate(b.Top.view(), 3) + "Harbelin Quote" +
                  Replicate(b.Top.view(), 47) + "\r");
  }
  std::string carried = prefix;
  bool wrapped = false;
  for (const std::string& line : lines) {
    const std::string joined = carried + line;
    wrapped = joined.size() >= kWrapAt;
    if (!wrapped) {
      out.push_back(joined + "\r");
      carried = prefix;
      continue;
    }
    // A rest that is still too long is broken again at once, so that text carried from line to
    // line never piles up.
    carried = Break(joined, prefix, out);
    while (carried.size() >= kWrapAt) carried = Break(carried, prefix, out);
  }
  if (wrapped) out.push_back(carried + "\r");
  if (framed) out.push_back(b.LowerLeft.str() + Replicate(b.Bottom.view(), 64) + "\r");
  return out;
}

}  // namespace

void QuoteMenu() {
  static const MenuRecord kMenu =
      MakeMenu("Quotes", {"Get a quote", "Send a quote", "Choose Border"}, "GSC");
  CurrentBorder.LeftSide = ">  ";
  int choice = 0;
  PullDownMenu(20, 7, Config().MenuColor, Config().MenuBarColor, kMenu, choice, true);
  switch (choice) {
    case 1:
      GetQuote();
      break;
    case 2:
      SendQuote();
      break;
    case 3:
      SelectBorder(Config().QuoteBorders, CurrentBorder);
      break;
  }
}

void GetQuote() {
  OpenWindow(1, 1, 3, kTerminalRows, 0x17, 0);
  for (int row = 1; row <= kTerminalRows; ++row) {
    WriteAt(1, row, 0x17, (row < 10 ? " " : "") + std::to_string(row) + ":");
  }
  OpenWindow(55, 2, 75, 4, 0x47, 6);
  const std::optional<int> first = AskRow("  From line: ");
  const std::optional<int> last = first ? AskRow("  To line: ") : std::nullopt;
  CloseWindow();
  CloseWindow();
  if (!last) return;
  if (DosStatus written = TryDumpScreen(kQuoteFileName, *first, *last); !written.ok()) {
    Report("Cannot write " + ResolveFileName(kQuoteFileName), written.message());
  }
}

void SendQuote() {
  if (!FileExists(kQuoteFileName)) return;
  const std::string name = ResolveFileName(kQuoteFileName);
  // Only where no call is known to be up: a serial line may carry a call without carrier.
  if (com_no_call()) {
    Report("No quote is sent while off-line.", "There is no carrier on the line.");
    return;
  }
  const uint8_t number = Config().QuoteBorders;
  if (number > 0) {
    std::vector<BorderRecord> borders;
    if (!LoadBorders(borders, false)) return;
    if (number > borders.size()) {
      Report("Border " + std::to_string(number) + " is not in " + ResolveFileName(kBorderFileName),
             "Choose the quote border again.");
      return;
    }
    CurrentBorder = borders[number - 1];
  }
  std::vector<std::string> lines;
  if (DosStatus read = ReadTextLines(name, lines); !read.ok()) {
    Report("Cannot read " + name, read.message());
    return;
  }
  for (const std::string& piece : BuildQuote(lines, CurrentBorder, number > 0)) {
    if (const SendStop stop = SendBytes(piece); stop.stopped()) {
      ReportStoppedSend("the quote", stop);  // the quote file stays for another try
      return;
    }
  }
  if (DosStatus deleted = TryDeleteFile(name); !deleted.ok()) {
    Report("Cannot delete " + name, deleted.message());
  }
}

}  // namespace harbelin
