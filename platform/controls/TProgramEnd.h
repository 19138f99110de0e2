#pragma once
// How the program ends on a termination signal (SIGTERM, SIGINT, SIGHUP), the part
// that runs in the signal handler and beside the event loop: the handler only notes
// the signal and wakes the event loop through a pipe; a watchdog thread, once ending
// began, ends the process after a deadline whatever still runs (a database call that
// hangs once the display or the server is gone). The event loop's side is
// TApplication's.

namespace programend {

// Puts in the handlers; the pipe's end the event loop watches, -1 when it cannot be
// made (the handlers are then not put in). Once per process.
int InstallSignalHandlers();
// Empties the pipe after the event loop woke.
void DrainSignals();
// A signal asked to end and the loop it ends has not returned yet.
bool SignalPending();
void SignalServed();
// The first signal that asked to end (0: none), until forgotten.
int EndingSignal();
void ForgetEndingSignal();
// Starts the watchdog with a deadline of Seconds (once; 0 or less: never).
void StartWatchdog(int Seconds);
// Ending began: the watchdog counts down, and ends the process with Status when the
// deadline passes. Safe in a signal handler.
void BeginEnding(int Status);

} // namespace programend
