/*
 * Converts between a directory position and its page and bar row, and keeps the marks, in one
 * static view shared by all callers.
 */
#include <algorithm>

#include "dialing/directory_view_internal.h"

namespace harbelin {

int DirectoryView::HighlightedPosition() const {
  return RowsPerPage * TopPage + BarRow;
}

void DirectoryView::ShowPosition(int position) {
  TopPage = static_cast<uint16_t>(position / RowsPerPage);
  BarRow = static_cast<uint16_t>(position % RowsPerPage);
}

bool DirectoryView::IsMarked(int position) const {
  return std::find(MarkedList.begin(), MarkedList.end(), position) != MarkedList.end();
}

void DirectoryView::ClearMarks() {
  MarkedList.fill(kEmptyMark);
  MarkedCount = 0;
}

DirectoryView& View() {
  static DirectoryView view;
  return view;
}

void ResetDirectoryView() {
  View() = DirectoryView{};
  // A fresh MarkedList holds zeros, and 0 is a real position, so the slots must be set to
  // kEmptyMark.
  View().ClearMarks();
}

}  // namespace harbelin
