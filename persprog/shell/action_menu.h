// The action menu that ends a programming job: write the image to the
// radio (serial number and time stamp on screen, optional screen print),
// save it to a channel file, go back to changing the data, or leave.
//
// Callers may rely on: a write that fails, a serial-number entry left with
// Esc, and a save that saved nothing all come back to the menu with the
// data intact and abortFlag clear; the job only ends on a successful save,
// a completed write, "Exit" or Esc.
#pragma once

namespace persprog {

enum class JobNext { changeData, endJob };

JobNext ActionMenu();

// Hands the BIOS the setup record's line settings for the current port and
// drops a byte left waiting in the controller (done before every transfer).
void PreparePort();

}  // namespace persprog
