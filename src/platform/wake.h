// Lets the serial service thread wake the foreground's blocking wait (Console::Wait) when it has
// put bytes into the receive ring, so that no foreground loop ever needs to spin.
#pragma once

namespace harbelin {

// Safe from any thread. Wakes a Wait in progress, or the next one.
void NotifyLineActivity();
// The descriptor that becomes readable after NotifyLineActivity.
int LineActivityFd();
// Clears a pending notification; returns whether there was one.
bool ConsumeLineActivity();

}  // namespace harbelin
