// A board's VT500 "select communication speed", ESC [ Ps1 ; Ps2 * r, as ANSI animations use it to
// change their pace in the middle of a file: Ps2 names the speed from a table (0 as fast as the
// line goes, 1 300 bps ... 11 115200 bps), Ps1 the direction, of which only the speed of what the
// board sends (0, 1 or none) is ours to take.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace harbelin {

// The speed, in bits a second (0: no limit), that a finished sequence's text asks for: "[", the
// two parameters (either empty or absent), "*r". Nothing for any other sequence, for another
// direction or a Ps2 outside the table.
std::optional<uint32_t> RequestedSpeed(std::string_view text);

}  // namespace harbelin
