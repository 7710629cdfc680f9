// Hanging up the modem, as Alt-H, the redialer and scripts do.
#pragma once

namespace harbelin {

// "+++", DTR dropped for up to three seconds of carrier, then "ATH0" if the carrier stayed.
void HangUp();

}  // namespace harbelin
