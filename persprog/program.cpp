#include "persprog/program.h"

#include <cstdio>
#include <string>

#include "pc/dos_files.h"
#include "pc/machine.h"
#include "persprog/common/screen.h"
#include "persprog/shell/backup.h"
#include "persprog/shell/channel_file.h"
#include "persprog/shell/command_line.h"
#include "persprog/shell/main_menu.h"
#include "persprog/shell/setup_file.h"

// Without a job the interactive programmer (--port may name its device);
// with one, that job of the command line, without the screen.
int PersprogMain(int argc, char** argv) {
  if (argc > 1) {
    int status = persprog::RunCommandLine(argc, argv);
    if (status != persprog::kRunInteractive) return status;
  }
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) {
    fprintf(stderr, "persprog: %s\n", error.c_str());
    return 1;
  }
  // What saves killed outright left behind (a save that fails or is cut
  // short by a signal leaves nothing).
  pc::RemoveStaleTemporaries(persprog::kSetupFileName);
  pc::RemoveStaleTemporaries(persprog::kChannelFileMask);
  std::string backups = persprog::BackupFolder();
  if (!backups.empty()) pc::RemoveStaleTemporaries(backups + "/" + persprog::kChannelFileMask);
  int exitCode = persprog::RunShell();
  // The screen goes with the terminal's text page; the goodbye line stays
  // in the user's terminal, on a line of its own.
  pc::StdOutWrite(persprog::GoodbyeLine() + "\n");
  pc::StopMachine();
  return exitCode;
}
