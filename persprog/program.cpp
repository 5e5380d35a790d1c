#include "persprog/program.h"

#include <cstdio>
#include <string>

#include "pc/machine.h"
#include "persprog/shell/command_line.h"
#include "persprog/shell/main_menu.h"

// Without arguments the interactive programmer; with them one job of the
// command line, without the screen.
int PersprogMain(int argc, char** argv) {
  if (argc > 1) return persprog::RunCommandLine(argc, argv);
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) {
    fprintf(stderr, "persprog: %s\n", error.c_str());
    return 1;
  }
  int exitCode = persprog::RunShell();
  // The screen goes with the terminal's text page; the goodbye line stays
  // in the user's terminal, on a line of its own.
  pc::StdOutWrite(persprog::GoodbyeLine() + "\n");
  pc::StopMachine();
  return exitCode;
}
