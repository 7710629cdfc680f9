// The start-up picture: the full 80x25 screen as 2000 cells of character and attribute.
#pragma once

#include <array>
#include <cstdint>

namespace harbelin {

// Row-major cells, each a CP437 character byte followed by its attribute byte.
extern const std::array<uint8_t, 4000> SplashImage;

}  // namespace harbelin
