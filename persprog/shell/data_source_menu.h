// The data-source and action menus of one programming job, entered from
// row 3 of the setup menu.
#pragma once

namespace persprog {

// Runs one job (read, load or start empty; edit; write, save or print).
// Sets abortFlag when the job was abandoned.
void DataSourceMenu();

}  // namespace persprog
