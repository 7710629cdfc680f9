#include "ui/scrollback_view.h"

#include <algorithm>

#include "platform/console/keys.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr int kFindWidth = 30;

}  // namespace

ScrollbackView::ScrollbackView(const Scrollback& kept, const Screen& live,
                               ScrollbackColours colours)
    : kept_(kept), live_(live), colours_(colours) {
  // The live rows stay where they were, the bar over the last of them.
  const Rect w = live_.Window();
  MoveTo(End() - (w.y2 - w.y1 + 1));
}

int64_t ScrollbackView::First() const {
  return static_cast<int64_t>(kept_.Pushed() - kept_.Size());
}

int64_t ScrollbackView::End() const {
  const Rect w = live_.Window();
  return static_cast<int64_t>(kept_.Pushed()) + (w.y2 - w.y1 + 1);
}

int ScrollbackView::ViewRows() const {
  const Rect w = live_.Window();
  return std::max(1, w.y2 - w.y1);
}

int64_t ScrollbackView::MaxTop() const {
  return std::max(First(), End() - ViewRows());
}

int64_t ScrollbackView::Lines() const {
  return End() - First();
}

const Cell* ScrollbackView::LineCells(int64_t line) const {
  const auto pushed = static_cast<int64_t>(kept_.Pushed());
  if (line < pushed) return kept_.Row(static_cast<size_t>(line - First()));
  return live_.Row(live_.Window().y1 + static_cast<int>(line - pushed));
}

std::string ScrollbackView::LineText(int64_t line) const {
  const Cell* cells = LineCells(line);
  std::string text(Screen::kColumns, ' ');
  for (int col = 0; col < Screen::kColumns; ++col) text[col] = static_cast<char>(cells[col].ch);
  return text;
}

void ScrollbackView::MoveTo(int64_t top) {
  top_ = std::clamp(top, First(), MaxTop());
  at_end_ = top_ == MaxTop();
}

void ScrollbackView::Draw(Screen& shown) {
  // Rows that came meanwhile: the end stays the end, and a line pushed out of the kept rows
  // takes the view to the oldest one left.
  MoveTo(at_end_ ? MaxTop() : top_);
  if (match_ && match_->line < First()) match_.reset();
  const Rect w = live_.Window();
  const int rows = ViewRows();
  for (int r = 0; r < rows; ++r) {
    const int64_t line = top_ + r;
    Cell* out = shown.MutableRow(w.y1 + r);
    const Cell* in = LineCells(line);
    std::copy(in + w.x1 - 1, in + w.x2, out + w.x1 - 1);
    if (match_ && match_->line == line) {
      const int last = std::min(w.x2, match_->column + static_cast<int>(wanted_.size()) - 1);
      for (int col = std::max(w.x1, match_->column); col <= last; ++col) {
        out[col - 1] = Cell{out[col - 1].ch, colours_.found};
      }
    }
  }
  const std::string bar = BarText();
  const int width = w.x2 - w.x1 + 1;
  WriteAt(w.x1, w.y2, colours_.bar,
          PadRight(bar.substr(0, static_cast<size_t>(width)), width, " "));
  shown.GotoXY(1, w.y2 - w.y1 + 1);
}

// Every form fits 80 columns with five-digit line numbers and a search text as wide as its
// field, so that Esc is always in sight.
std::string ScrollbackView::BarText() const {
  const std::string leave = "\xB3 Esc Back ";
  if (match_) {
    return " Found \"" + wanted_ + "\" on line " + std::to_string(match_->line - First() + 1) +
           " \xB3 F Next " + leave;
  }
  if (not_found_) return " \"" + wanted_ + "\" not found \xB3 F Find " + leave;
  const int64_t last = std::min(End(), top_ + ViewRows()) - First();
  return " Scrollback " + std::to_string(TopLine()) + "-" + std::to_string(last) + " of " +
         std::to_string(Lines()) + " \xB3 PgUp PgDn \x18 \x19 Home End \xB3 F Find " + leave;
}

bool ScrollbackView::Key(ExtKey key) {
  const bool finding = key.character == 'f' || key.character == 'F';
  if (!finding) {
    match_.reset();
    not_found_ = false;
  }
  if (key.character == 27 || (key.character == 0 && key.scan == scan::kF7)) return false;
  if (finding) {
    Find();
    return true;
  }
  if (key.character != 0) return true;
  const int page = ViewRows();
  switch (key.scan) {
    case scan::kPgUp:
      MoveTo(top_ - page);
      break;
    case scan::kPgDn:
      MoveTo(top_ + page);
      break;
    case scan::kUp:
      MoveTo(top_ - 1);
      break;
    case scan::kDown:
      MoveTo(top_ + 1);
      break;
    case scan::kHome:
      MoveTo(First());
      break;
    case scan::kEnd:
      MoveTo(MaxTop());
      break;
    default:
      break;
  }
  return true;
}

void ScrollbackView::Find() {
  int64_t from;
  if (match_) {
    from = match_->line - 1;
  } else {
    wanted_ = AskInBox(20, 70, colours_.dialog, "Find what text? ", wanted_, kFindWidth, -1);
    from = std::min(End(), top_ + ViewRows()) - 1;
  }
  match_.reset();
  not_found_ = false;
  if (wanted_.empty()) return;
  const std::string wanted = UpperStr(wanted_);
  // Upwards from `from` to line 1, then on from the last line back down to `from`.
  const int64_t lines = Lines();
  for (int64_t step = 0; step < lines; ++step) {
    const int64_t line = First() + ((from - First() - step) % lines + lines) % lines;
    const size_t at = UpperStr(LineText(line)).find(wanted);
    if (at == std::string::npos) continue;
    match_ = Match{line, static_cast<int>(at) + 1};
    // A line out of sight comes to the top of the view.
    if (line < top_ || line >= top_ + ViewRows()) MoveTo(line);
    return;
  }
  not_found_ = true;
}

}  // namespace harbelin
