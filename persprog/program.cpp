#include "persprog/program.h"

#include <cstdio>
#include <string>

#include "pc/machine.h"
#include "persprog/shell/main_menu.h"

int PersprogMain(int argc, char** argv) {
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
