// The Directories sub-screen of setup: the upload and download directories, the editor and the
// default dialing directory.
#pragma once

namespace harbelin {

// Its menu until Esc; each item asks in the prompt window and stores the answer in Config().
void DirectoriesSetup();

}  // namespace harbelin
