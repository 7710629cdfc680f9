// Lets the serial service thread wake the foreground's blocking wait (Console::Wait) when it has
// put bytes into the receive ring, so that no foreground loop ever needs to spin; and lets a
// terminating signal end every wait at once, through the same descriptor and a flag the waits
// test.
#pragma once

namespace harbelin {

// Safe from any thread. Wakes a Wait in progress, or the next one.
void NotifyLineActivity();
// The descriptor that becomes readable after NotifyLineActivity. The first call makes it; the
// console calls it before any signal handler can need it.
int LineActivityFd();
// Clears a pending notification; returns whether there was one.
bool ConsumeLineActivity();

// Safe in a signal handler: records that the signal asks the program to end (the first such
// signal is kept) and wakes the wait in progress. From then on no wait for the line may block:
// each gives up at once.
void RequestTermination(int signal);
// The signal that asked the program to end, or 0.
int TerminationRequested();
// Forgets the request; for tests that ask for one.
void ClearTerminationRequest();

}  // namespace harbelin
