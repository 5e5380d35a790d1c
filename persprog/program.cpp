#include "persprog/program.h"

#include <cstdio>
#include <string>

#include "pc/machine.h"
#include "pc/program_options.h"
#include "persprog/common/screen.h"
#include "persprog/shell/main_menu.h"

namespace {

constexpr const char* kUsage =
    "usage: persprog\n"
    "       persprog --help | --version\n"
    "Reads, edits and writes a radio's personality through a programming box\n"
    "on COM1 or COM2 (set COM1=DEVICE, COM2=DEVICE). See persprog(1).\n";

}  // namespace

int PersprogMain(int argc, char** argv) {
  int optionsResult = pc::StandardOptions(argc, argv, {"persprog", persprog::kVersionText, kUsage});
  if (optionsResult != pc::kGoOn) return optionsResult;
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
