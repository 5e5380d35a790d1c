// The data-source menu of one programming job, entered from row 3 of the
// setup menu: the personality comes from the radio, from a channel file or
// starts empty; it is unpacked, listed, checked and edited, and the action
// menu (action_menu.h) ends the job.
//
// Callers may rely on: abortFlag may be set on return (the caller clears
// it); the port and snow settings of the run are never taken from a
// channel file.
#pragma once

namespace persprog {

// Runs one job (read, load or start empty; edit; write, save or print).
void DataSourceMenu();

}  // namespace persprog
