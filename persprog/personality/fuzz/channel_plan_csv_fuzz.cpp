// The input is a channel plan CSV after one byte that picks the radio
// (type '0'..'4' and spacing '1'..'3'), imported into an erased image. The
// checks are what an import promises: a refused file changes nothing; an
// accepted one, exported and imported again, gives the same image bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "persprog/common/settings.h"
#include "persprog/personality/channel_plan_csv.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"

using namespace persprog;

namespace {

struct Snapshot {
  RawImageBytes image;
  std::array<ChannelRecord, kChannelCount + 1> records;
  std::array<bool, kChannelCount + 1> changed;
};

Snapshot Take() { return {RawImage, channelRecords, channelChanged}; }

bool Same(const Snapshot& a, const Snapshot& b) {
  for (int c = 0; c <= kChannelCount; ++c)
    if (a.records[c].bytes != b.records[c].bytes || a.changed[c] != b.changed[c]) return false;
  return a.image == b.image;
}

void Fail(const char* what) {
  fprintf(stderr, "channel_plan_csv_fuzz: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  ResetSettings();
  radioType = static_cast<char>('0' + data[0] % 5);
  spacingCode = static_cast<char>('1' + data[0] / 5 % 3);
  modelVariant = spacingCode == '1' ? '1' : '2';
  extendedOptions = (data[0] & 0x40) != 0;  // the radio has a scan list (types '0'..'2' keep it)
  SetFrequencyPlan();
  ResetImage();
  RawImage.fill(0xFF);
  UnpackImage();
  channelChanged.fill(false);

  std::string_view csv(reinterpret_cast<const char*>(data + 1), size - 1);
  Snapshot before = Take();
  CsvProblem problem;
  PlanImportOptions how;
  how.renumber = (data[0] & 0x80) != 0;
  std::vector<CsvProblem> warnings;
  if (!ImportChannelPlanCsv(csv, how, &problem, &warnings)) {
    if (!Same(before, Take())) Fail("a refused file changed the channels");
    return 0;
  }
  RawImageBytes imported = RawImage;
  std::string exported = ChannelPlanCsv();
  if (!ImportChannelPlanCsv(exported, {}, &problem, nullptr)) Fail("the export of an imported plan was refused");
  if (RawImage != imported) Fail("the export of an imported plan imports to other bytes");
  return 0;
}
