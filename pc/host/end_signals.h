// The signals that end a program (SIGINT, SIGTERM, SIGHUP), and a wake-up
// for every blocking wait of the pc layer.
//
// The handlers only note the signal and write one byte into a pipe. Every
// wait that may block (the idle sleep, serial and printer waits) includes
// the pipe's read end (WakeHandle), so a signal ends the wait at once, even one
// that arrives just before the wait starts; the machine's next Service then
// ends the program the normal way, with the terminal restored. A terminal
// resize (SIGWINCH) writes the pipe too, after the handler that was there
// before (the terminal library's own), so a sleeping program redraws at once.
#pragma once

#include "pc/host/wait_set.h"

namespace pc::host {

// Installs the handlers and makes the pipe. Safe to call again.
void InstallEndSignals();
// Back to the default actions (the pipe stays for a later install).
void RestoreEndSignals();

// The signal that asked the program to end, or 0.
int PendingEndSignal();

// What a wait wakes on (kWaitInput) to end at a signal: the read end of the
// pipe; kNoWaitHandle before the first install.
WaitHandle WakeHandle();
// Empties the pipe after a wait it ended.
void DrainWake();

// Counts the resizes (SIGWINCH) since the program started.
unsigned ResizeCount();

}  // namespace pc::host
