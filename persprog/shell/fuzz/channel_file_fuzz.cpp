// The input is the only channel file in the directory: the data-source
// menu loads it through the chooser, unpacks and lists it, runs the
// editors over it and saves it as COPY.CHN; the keys that are left then
// answer Esc. A file that was accepted and saved keeps the spare bytes of
// its image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/fuzzing/fuzz_support.h"
#include "persprog/common/settings.h"
#include "persprog/personality/image.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/shell/channel_file.h"
#include "persprog/shell/data_source_menu.h"

namespace fz = pc::fuzzing;
using namespace persprog;

namespace {

void PushText(const char* text) {
  for (const char* c = text; *c; ++c) fz::PushFuzzKey(static_cast<uint8_t>(*c));
}

bool Accepted(const uint8_t* data, size_t size) {
  if (size < static_cast<size_t>(kChannelFileRecordSize)) return false;
  SetupRecord head;
  memcpy(head.bytes.data(), data + kCfHead, kSetupRecordSize);
  return !CheckSetupRecord(head, kPortCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::EnterFuzzDirectory();
  fz::ClearFuzzDirectory();
  if (!fz::WriteFuzzFile("INPUT.CHN", data, size)) return 0;
  fz::StartFuzzMachine();
  StartScreenKit();
  ResetSettings();
  setupRecord = DefaultSetupRecord();
  UnpackSetup();
  extendedOptions = OptionLevelExtended();
  ResetImage();
  fileInfo = kNoFileInformation;

  PushText("2");               // "2:  Read File"
  fz::PushFuzzKey(fz::kFuzzEnter);  // the file in the chooser
  fz::PushFuzzKey(fz::kFuzzEnter);  // no channel to change
  fz::PushFuzzKey(fz::kFuzzUp);     // options menu: up to "Program"
  fz::PushFuzzKey(fz::kFuzzEnter);
  fz::PushFuzzKey(fz::kFuzzEnter);  // file information kept
  PushText("S");               // "Save to File"
  PushText("copy");
  fz::PushFuzzKey(fz::kFuzzEnter);
  DataSourceMenu();
  fz::StopFuzzMachine();

  std::vector<uint8_t> copy = pc::fuzzing::ReadFuzzFile("COPY.CHN");
  if (!copy.empty() && Accepted(data, size)) {
    if (copy.size() != static_cast<size_t>(kChannelFileRecordSize)) abort();
    size_t spare = kCfImage + kEepromSize;
    if (memcmp(copy.data() + spare, data + spare, kCfFileInfo - spare) != 0) {
      fprintf(stderr, "channel_file_fuzz: the spare image bytes were not saved as they came\n");
      abort();
    }
  }
  return 0;
}
