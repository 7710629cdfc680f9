/*
 * Draws both texts and the prompt in a scoped window, then blocks in ReadExtKey, so the box stays
 * until a key is taken.
 */
#include "ui/failure_box.h"

#include <algorithm>
#include <string>

#include "ui/line_input.h"
#include "ui/windows.h"

namespace harbelin {

void ShowFailure(uint8_t attr, std::string_view what, std::string_view why) {
  // 70 - 10 - 3 gives 57 characters; a longer text loses its end.
  constexpr int kLeft = 10, kRight = 70, kWidth = kRight - kLeft - 3;
  const WindowScope box(kLeft, 10, kRight, 15, attr, 1);
  WriteCentered(kLeft, kRight, 11, attr, what.substr(0, std::min<size_t>(what.size(), kWidth)));
  WriteCentered(kLeft, kRight, 12, attr, why.substr(0, std::min<size_t>(why.size(), kWidth)));
  WriteCentered(kLeft, kRight, 14, attr, "Press any key");
  ReadExtKey();
}

}  // namespace harbelin
