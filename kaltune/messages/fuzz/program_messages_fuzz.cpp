// The input is KALTUNE.MSG beside the program: the whole program starts on
// it headless (every window title and label, the band table), shows a help
// page (F1), the setup window with its choice lists (F10), the channel list
// (F7) and marking mode (F9), and is left with Alt-X. Whatever the file
// holds, the program shows it or blanks, and ends.
#include <cstdint>
#include <string>

#include "kaltune/program.h"
#include "pc/fuzzing/fuzz_support.h"

namespace fz = pc::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string dir = fz::EnterFuzzDirectory();
  fz::ClearFuzzDirectory();
  if (!fz::WriteFuzzFile("KALTUNE.MSG", data, size)) return 0;
  fz::PrepareFuzzProgram();
  for (uint16_t key : {0x3B00, 0x011B, 0x4400, 0x011B, 0x4100, 0x011B, 0x4300, 0x4300}) fz::PushFuzzKey(key);
  // More than one way out, in case a window took the first: an endless
  // run of Esc would only ask the exit question again and again.
  for (int i = 0; i < 3; ++i) fz::PushFuzzKey(fz::kFuzzAltX);
  fz::PushFuzzKey('Y');
  std::string program = dir + "/KALTUNE.EXE";
  char* argv[] = {program.data(), nullptr};
  KaltuneMain(1, argv);
  return 0;
}
