// The redialer: dials the marked entries in the order they were marked, over and over (or one
// entry again and again when none is marked), through a Hayes-command modem, until one answers
// with CONNECT or the user gives up; between attempts it counts the redial pause down. Its panel
// lies in the lower frame of the directory screen (R = RowsPerPage).
#pragma once

#include <string>

#include "config/dial_entry.h"

namespace harbelin {

// Dials the marked entries, or `unmarked` while none is marked. Each dial becomes CurrentEntry
// as it starts, with CurrentRecord none: a call still on line is first hung up, if the user says
// so ("Hang up first? (Y/n)"), and booked, as is one that ended since the last look. The first
// dial waits for the modem's answer to an init string just sent. True on CONNECT: CurrentEntry
// is then the board with its call counted, its record (when it was a marked entry) counts the
// call too, and CurrentRecord names that record (or none). False when the user pressed Esc or
// would not hang up. Needs RowsPerPage set and, with entries marked, DirectoryTable loaded.
bool RunRedialer(const DialEntry& unmarked);

// Reads the modem's next result line (blank lines and line ends skipped), numeric codes
// translated to their words; a key pressed meanwhile is sent to the modem, so that it abandons
// a dial, and gives "Killed." (K), "Cycled." (Space), the Esc character, or "User aborted."
// (any other key). Shows the result on the panel's modem line. Waits without a time limit: the
// modem's own time-out ends an unanswered call.
std::string ReadModemResult();

}  // namespace harbelin
