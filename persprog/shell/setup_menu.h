// The setup menu: model check first, then port, software version or
// EEPROM, and the read/write work of one programming job.
#pragma once

namespace persprog {

// Returns on "4.  Exit", Esc, Esc in one of its lists, or an aborted model
// entry; the caller redraws the whole screen.
void SetupMenu();

}  // namespace persprog
