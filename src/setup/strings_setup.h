// The Strings sub-screen of setup: the modem's initialisation and dial strings and the top
// string of message cards.
#pragma once

namespace harbelin {

// Its menu until Esc; each item asks in the prompt window and stores the answer in Config().
void StringsSetup();

}  // namespace harbelin
