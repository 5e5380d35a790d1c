// The input is TRV.INI: the whole program starts on it headless, shows the
// main menu, is left with Esc and saves the file at the way out. Whatever
// the input, the file left behind is a sound record, and a record that was
// accepted keeps the settings it brought.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pc/fuzzing/fuzz_support.h"
#include "persprog/common/settings.h"
#include "persprog/program.h"
#include "persprog/shell/setup_file.h"

namespace fz = pc::fuzzing;
using namespace persprog;

namespace {

bool Accepted(const uint8_t* data, size_t size) {
  if (size < static_cast<size_t>(kSetupRecordSize)) return false;
  SetupRecord record;
  std::copy(data, data + kSetupRecordSize, record.bytes.begin());
  return !CheckSetupRecord(record, kPortCount);
}

void Fail(const char* what) {
  fprintf(stderr, "setup_file_fuzz: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::EnterFuzzDirectory();
  fz::ClearFuzzDirectory();
  if (!fz::WriteFuzzFile(kSetupFileName, data, size)) return 0;
  fz::PrepareFuzzProgram();
  char program[] = "persprog";
  char* argv[] = {program, nullptr};
  PersprogMain(1, argv);

  std::vector<uint8_t> saved = pc::fuzzing::ReadFuzzFile(kSetupFileName);
  if (saved.size() != static_cast<size_t>(kSetupRecordSize)) Fail("TRV.INI left behind is not one record");
  SetupRecord record;
  std::copy(saved.begin(), saved.end(), record.bytes.begin());
  if (CheckSetupRecord(record, kPortCount)) Fail("TRV.INI left behind is corrupted");
  // Up to the snow-check byte every field is kept as it came (the model
  // number is asked afresh, and snow checking is saved as 0 or 1).
  if (Accepted(data, size)) {
    for (int i = 0; i < kSetupSnowCheck; ++i)
      if (saved[static_cast<size_t>(i)] != data[i]) Fail("an accepted setting was not saved as it came");
  }
  return 0;
}
