// The input is KALTUNE.CFG in the current directory: the whole program
// starts on it headless (with the message file of the build beside it),
// opens the setup window (F10), which shows every field, leaves it with
// Esc and the program with Alt-X, writing the configuration back. Only the
// three choice bytes may come back changed; every other byte of the first
// 384 is saved as it came (a short file as if padded with zeros).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kaltune/config/config.h"
#include "kaltune/program.h"
#include "pc/fuzzing/fuzz_support.h"

namespace fz = pc::fuzzing;
using namespace kaltune;

namespace {

const std::vector<uint8_t>& MessageFile() {
  static const std::vector<uint8_t> bytes = pc::fuzzing::ReadFuzzFile(KALTUNE_MSG_PATH);
  if (bytes.empty()) {
    fprintf(stderr, "config_file_fuzz: cannot read %s\n", KALTUNE_MSG_PATH);
    abort();
  }
  return bytes;
}

bool ChoiceByte(size_t i) { return i == kCfgComPort || i == kCfgPrinterPort || i == kCfgToneDisplay; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t>& messages = MessageFile();
  std::string dir = fz::EnterFuzzDirectory();
  fz::ClearFuzzDirectory();
  if (!fz::WriteFuzzFile("KALTUNE.MSG", messages.data(), messages.size())) return 0;
  if (!fz::WriteFuzzFile("KALTUNE.CFG", data, size)) return 0;
  fz::PrepareFuzzProgram();
  fz::PushFuzzKey(fz::kFuzzF10);
  fz::PushFuzzKey(fz::kFuzzEsc);
  // More than one way out, in case a window took the first: an endless
  // run of Esc would only ask the exit question again and again.
  for (int i = 0; i < 3; ++i) fz::PushFuzzKey(fz::kFuzzAltX);
  fz::PushFuzzKey('Y');
  std::string program = dir + "/KALTUNE.EXE";
  char* argv[] = {program.data(), nullptr};
  KaltuneMain(1, argv);

  std::vector<uint8_t> saved = pc::fuzzing::ReadFuzzFile("KALTUNE.CFG");
  if (saved.size() != static_cast<size_t>(kConfigFileBytes)) {
    fprintf(stderr, "config_file_fuzz: KALTUNE.CFG left behind has %zu bytes\n", saved.size());
    abort();
  }
  for (size_t i = 0; i < saved.size(); ++i) {
    uint8_t came = i < size ? data[i] : 0;
    if (!ChoiceByte(i) && saved[i] != came) {
      fprintf(stderr, "config_file_fuzz: byte %zu came as %u, saved as %u\n", i, came, saved[i]);
      abort();
    }
  }
  return 0;
}
