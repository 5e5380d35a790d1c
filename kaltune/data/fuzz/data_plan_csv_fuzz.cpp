// The input is a channel plan CSV after one byte that picks the data file
// it goes into: bit 0 a new image (one set, one channel, no frequency) or
// one with two sets and three channels on 146 to 156 MHz; bits 1-2 the
// step choice; bit 3 the rows numbered in order (--renumber). The checks are what an import promises: a refused plan
// changes nothing (image, frequency table, band); an accepted one packs
// for a data file, and exported and imported again gives the same bytes
// and the same plan. Run through scripts/fuzz (seeds in
// corpus/data_plan_csv_fuzz).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kaltune/data/band_table.h"
#include "kaltune/data/channel_plan_csv.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/messages.h"

using namespace kaltune;

namespace {

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "data_plan_csv_fuzz: %s\n", what);
  abort();
}

// The shipped message file: the band table and the scan list choices.
void LoadShippedMessages() {
  static bool loaded = false;
  if (loaded) return;
  int count = kMessageIndexSize;
  if (LoadMessages(KALTUNE_MSG_PATH, &count) != kMessagesLoaded) Fail("no message file at " KALTUNE_MSG_PATH);
  loaded = true;
}

void StartImage(uint8_t choice) {
  imageState = ImageState{};
  imageState.layout = ImageLayout{28, 18, 14};
  bandTable = BandTable{};
  LoadBandTable();
  ResetBandState();
  NewImage();
  imageState.workHeader[kHdrSetCount] = static_cast<uint8_t>(1 | (choice >> 1 & 3) << 6);
  if ((choice & 1) == 0) {
    auto& image = imageState.image;
    image[kHdrSetCount] = static_cast<uint8_t>(2 | (choice >> 1 & 3) << 6);
    image[kHdrChannelCount] = 3;
    for (int i = 0; i < 36; ++i) image[static_cast<size_t>(28 + i)] = static_cast<uint8_t>(i * 7);
    for (int c = 0; c < 3; ++c) {
      uint8_t* r = &image[static_cast<size_t>(ChannelOffset(c))];
      r[kChSetIndex] = static_cast<uint8_t>((c % 2) << kSetIndexShift);
      r[kChTones] = 0xC3;
      imageState.frequencies[static_cast<size_t>(c)] = {{146025000 + c * 5000000, 146625000 + c * 5000000}};
    }
    LoadWorkingHeader();
    SelectBand(1);
  }
  imageState.currentChannel = 0;
  LoadChannel(0);
  StoreChannel(0);
  PackFrequencies(kCodingFile);
  BandAfterLoad();  // as a job loads a data file
}

std::vector<uint8_t> FileBytes() {
  return std::vector<uint8_t>(imageState.image.begin(), imageState.image.begin() + ImageLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  LoadShippedMessages();
  StartImage(data[0]);
  std::string_view csv(reinterpret_cast<const char*>(data + 1), size - 1);
  const ImageState before = imageState;
  const BandState band = bandState;
  pc::CsvProblem problem;
  if (!ImportChannelPlanCsv(csv, &problem, (data[0] & 8) != 0)) {
    if (imageState.image != before.image) Fail("a refused plan changed the image");
    for (size_t c = 0; c < before.frequencies.size(); ++c)
      for (int s = 0; s < 2; ++s)
        if (imageState.frequencies[c].slot[s] != before.frequencies[c].slot[s]) Fail("a refused plan changed a frequency");
    if (bandState.currentBand != band.currentBand || bandState.stepInForce != band.stepInForce)
      Fail("a refused plan changed the band");
    if (problem.reason.empty()) Fail("a refusal without a reason");
    return 0;
  }
  if (StoreChannel(0) != StoreResult::ok) Fail("an imported plan cannot be stored");
  if (PackFrequencies(kCodingFile) != kPackOk) Fail("an imported plan does not pack for a data file");
  std::vector<uint8_t> saved = FileBytes();
  BandAfterLoad();
  std::string exported = ChannelPlanCsv();
  if (!ImportChannelPlanCsv(exported, &problem)) Fail("an exported plan is refused");
  if (StoreChannel(0) != StoreResult::ok || PackFrequencies(kCodingFile) != kPackOk) Fail("the plan again does not pack");
  if (FileBytes() != saved) Fail("exported and imported again, the data file differs");
  BandAfterLoad();
  if (ChannelPlanCsv() != exported) Fail("exported again, the plan differs");
  return 0;
}
