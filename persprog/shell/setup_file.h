// TRV.INI in the current directory: loaded (or created) at start, saved at
// exit.
#pragma once

#include "persprog/common/settings.h"

namespace persprog {

constexpr const char* kSetupFileName = "TRV.INI";

// Reads TRV.INI into setupRecord. A missing or unopenable file shows
// "Starting new Trv.Ini file"; a short or failing read or a record that
// CheckSetupRecord calls corrupted shows "Corrupted File!" first. In both
// cases the defaults are saved (SaveSetupFile).
void LoadSetupFile();

// TRV.INI's record without a screen and without changing the file: true
// when it could be read whole and CheckSetupRecord accepts it.
bool ReadSetupRecord(SetupRecord* record);

// Writes setupRecord to TRV.INI, retrying through DiskErrorBox until it
// succeeds or the user gives up with Esc. atExit adds the seek to record 0
// of the exit save.
void SaveSetupFile(bool atExit);

}  // namespace persprog
