// How the terminal's own commands report a failure that the user can mend (a file name typed
// wrong, a file that cannot be created): a box with what failed and why, until a key.
#pragma once

#include <cstdint>
#include <string_view>

namespace harbelin {

// Shows what and why (the system's reason) in a box in colour attr (the dialog colour), waits
// for a key and restores the screen. Long texts are cut to the box.
void ShowFailure(uint8_t attr, std::string_view what, std::string_view why);

}  // namespace harbelin
