// The dialing folder's part in the running program: its module start, the check of the default
// directory at start-up, its key command and the service it offers the other folders.
#pragma once

namespace harbelin {

// The dialing subsystem's module start: the directory screen's state as at the start of the run,
// and CheckDefaultDirectory plugged into LoadConfiguration.
void InitDialing();

// Makes sure the default directory exists: when it cannot be opened, shows "Harbelin.dir not
// found --> Creating it." and creates it (CreateDefaultDirectory).
void CheckDefaultDirectory();

// Registers Alt-D (also the menu bar's Dial): the directory screen, and for a connection made
// there the call's clock restarted, the "Connected to" log line (when KeepLog is set) and the
// board's script. Fills the session hook that dials an entry by its number.
void StartDialing();

}  // namespace harbelin
