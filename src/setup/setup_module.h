// The setup folder's module start: what the rest of the program reaches setup by.
#pragma once

namespace harbelin {

// Registers Alt-S (the setup program; it has no menu item) and makes the setup program the
// first run's setup of LoadConfiguration.
void StartSetup();

}  // namespace harbelin
