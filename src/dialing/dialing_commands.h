// The dialing folder's part in the running program: its key command and the service it offers
// the other folders, set up by its module start.
#pragma once

namespace harbelin {

// Registers Alt-D (also the menu bar's Dial): the directory screen, and for a connection made
// there the call's clock restarted, the "Connected to" log line (when KeepLog is set) and the
// board's script. Fills the session hook that dials an entry by its number.
void StartDialing();

}  // namespace harbelin
