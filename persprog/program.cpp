#include "persprog/program.h"

#include <cstdio>
#include <string>

#include "pc/bios_keyboard.h"
#include "pc/crt.h"
#include "pc/machine.h"

// Until the program's units land: a screen that says so, ended by any key.
int PersprogMain(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) {
    fprintf(stderr, "persprog: %s\n", error.c_str());
    return 1;
  }
  pc::crt::ClrScr();
  pc::crt::WriteLn("persprog");
  pc::crt::ReadKey();
  pc::StopMachine();
  return 0;
}
