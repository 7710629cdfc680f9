// Hanging up the modem, as Alt-H, the redialer and scripts do.
#pragma once

namespace harbelin {

// "+++", DTR dropped for up to three seconds of carrier, then "ATH0" if the carrier stayed.
void HangUp();

// HangUp under the box "Hanging up..." in the dialog colour, as Alt-H shows it.
void HangUpInBox();

}  // namespace harbelin
