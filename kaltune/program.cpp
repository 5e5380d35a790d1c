#include "kaltune/program.h"

#include <cstdio>
#include <string>

#include "kaltune/screen/task_switcher.h"
#include "kaltune/shell/main_screen.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/startup.h"
#include "pc/machine.h"

// The units in their start order, Startup, the main screen, and the way
// out. The program ends with exit code 0 whether or not the message file
// was found; only a terminal that cannot be used ends it with 1, before
// any unit started.
int KaltuneMain(int argc, char** argv) {
  using namespace kaltune;
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) {
    fprintf(stderr, "kaltune: %s\n", error.c_str());
    return 1;
  }
  StartUnits();
  if (Startup()) {
    MainScreen();
    Shutdown();
  } else {
    RestoreYieldVector();  // the task switcher took it in StartUnits
  }
  CloseMessages();
  pc::StopMachine();
  return 0;
}
