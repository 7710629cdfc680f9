// The directory screen's state for the whole run: the page on screen and the bar on it, the
// marks, the view, the text of the last search and the call-waiting answer. It is dialing/'s own
// (the layer check lets no other folder include an _internal header); the rest of the program
// sees only the screen and the redialer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pstring.h"

namespace harbelin {

inline constexpr size_t kMarkSlots = 25;
inline constexpr uint16_t kEmptyMark = 255;

struct DirectoryView {
  enum class Mode { kMain, kOtherInfo };

  // Rows of a page: 10, or 20 on a screen of 43 or 50 lines. Set each time the screen opens and
  // by a dial by number.
  int RowsPerPage = 10;
  // The page shown (0 to (100 - R) / R) and the bar's row on it (0 to R - 1).
  uint16_t TopPage = 0, BarRow = 0;
  // Slot 1 is index 0: the marked positions in the order they were marked, kEmptyMark after.
  std::array<uint16_t, kMarkSlots> MarkedList{};
  uint8_t MarkedCount = 0;
  bool DisableCallWaiting = false;
  PString<30> FindText;
  Mode ViewMode = Mode::kMain;

  // R * TopPage + BarRow: the position (0 to 99) of the highlighted entry.
  int HighlightedPosition() const;
  // The page and the bar that show position (0 to 99).
  void ShowPosition(int position);
  // Whether the position stands in MarkedList.
  bool IsMarked(int position) const;
  // Every slot empty, MarkedCount 0.
  void ClearMarks();
};

// The one of the run.
DirectoryView& View();

// InitDialing's part: every field as at the start of the run.
void ResetDirectoryView();

}  // namespace harbelin
