// The screen commands beyond the classic ones: F7 opens the scrollback viewer over the terminal
// while what the board sends keeps arriving behind it, and F8 switches between the classic and
// the ANSI-BBS rendering, kept in harbelin.ans. Both are on the Screen menu.
#pragma once

namespace harbelin {

void RegisterScreenCommands();

}  // namespace harbelin
