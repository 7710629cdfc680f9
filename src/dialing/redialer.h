// The redialer: dials the marked entries in the order they were marked, over and over (or
// CurrentEntry again and again when none is marked), through a Hayes-command modem, until one
// answers with CONNECT or the user gives up; between attempts it counts the redial pause down.
// Its panel lies in the lower frame of the directory screen (R = RowsPerPage).
#pragma once

#include <string>

namespace harbelin {

// True on CONNECT: CurrentEntry is then the board with its call counted, its record (when it was
// a marked entry) counts the call too, and CurrentRecord names that record (or none). False
// when the user pressed Esc. Needs RowsPerPage set and, with entries marked, DirectoryTable
// loaded.
bool RunRedialer();

// Reads the modem's next result line (blank lines and line ends skipped), numeric codes
// translated to their words; a key pressed meanwhile is sent to the modem, so that it abandons
// a dial, and gives "Killed." (K), "Cycled." (Space), the Esc character, or "User aborted."
// (any other key). Shows the result on the panel's modem line. Waits without a time limit: the
// modem's own time-out ends an unanswered call.
std::string ReadModemResult();

}  // namespace harbelin
