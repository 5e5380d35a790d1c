// The editor's modes that the shell's command keys and the main screen
// share with it: whether and how the program is to end, marking mode, and
// whether the channel list is open.
//
// Callers may rely on: the shell sets exitMode (Esc, Alt-X, the exit
// question) and the editor stops when it is kLeaveNow; only the editor's
// SetMarkingMode changes markingMode (start-up clears it); only the
// channel list changes browsing (the editor clears it when it starts).
#pragma once

namespace kaltune {

enum ExitMode : int { kRunning = 0, kExitAsked = 1, kLeaveNow = 2 };
extern int exitMode;

extern bool markingMode;  // F9: the cursor visits unmarked fields too
extern bool browsing;     // the channel list is open over the editor

}  // namespace kaltune
