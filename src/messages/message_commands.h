// The message tools' key commands and their places in the F10 menu, registered from the module
// start.
#pragma once

namespace harbelin {

// Alt-Q the Quotes menu (Screen, Quotes); Alt-F the Vosslett menu (Other, Vosslett); F2 the
// colour-code picker (Other, ANSI Codes) and F3 the letter picker (Other, Foreign letters),
// each sending what was picked.
void RegisterMessageCommands();

}  // namespace harbelin
