// The Colors sub-screen of setup: the seven colours of the settings, each edited with the
// colour chooser.
#pragma once

namespace harbelin {

// Its menu until Esc; each item runs ColorChooser on its colour in Config().
void ColorsSetup();

}  // namespace harbelin
