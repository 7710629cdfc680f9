// The script interpreter: a script file's lines carried out inside the terminal loop, up to each
// #WAIT, whose text it then waits for while the terminal goes on showing what arrives.
#pragma once

#include <string_view>

namespace harbelin {

// Starts the script stem.scr (the name found without regard to letter case) when the file
// exists and no script runs. A script already running is stopped instead, and nothing new
// starts. Reports nothing: a stem without a file starts nothing.
void StartScript(std::string_view stem);

// Stops the running script; nothing when none runs. Its windows stay open.
void StopScript();

// The script step, once per pass of the terminal loop, after the receive step: the wait test
// against RecentText, then the lines up to the next #WAIT or the end of the file. A file that
// cannot be read stops the script with a box naming it.
void ScriptStep();

// Whether the script step would go on at once: a script runs and does not wait, or the text
// its #WAIT waits for has already arrived. The terminal loop then makes its next pass without
// waiting for a key or a byte.
bool ScriptCanGoOn();

// Alt-J: stops the running script, or asks "Execute what script? " and starts the one named.
void ScriptKey();

// Module start: no script open, no script windows (the screen is left as it is); the key
// commands Alt-J, Alt-M, F5 and Shift-F1 to Shift-F10 registered; Hooks.StartScript filled:
// after a connection made from the dialing directory the redialer passes the board's stem,
// whose file, when it exists, is started as StartScript does (a script still running is
// stopped and none starts).
void InitScript();

}  // namespace harbelin
