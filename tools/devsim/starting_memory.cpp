// devsim_starting_memory: a small radio data image as devsim's memory, so
// that a first read (kaltune's F6) against a new simulator shows data: four
// channels on 150-160 MHz with their tones and labels, sharing one
// parameter set. The image is made by kaltune's own data-image code, as its
// write to a 2.31A device would leave the memory: channels committed with
// StoreChannel (which builds the set pool), frequencies packed in that
// device's coding, today's date, the check word in the memory's order.
//
// usage: devsim_starting_memory MESSAGE_FILE MEMORY_FILE [--size 128|512|2048]
// (the band table comes from the message file). Exit 0 when written.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kaltune/data/band_table.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tones.h"
#include "kaltune/link/transfers.h"
#include "kaltune/messages/messages.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "tools/common/sim_line.h"

namespace {

using namespace kaltune;

struct StartingChannel {
  uint8_t label;     // two label digits, high nibble first
  int32_t slot0;     // Hz (the editor's transmit frequency)
  int32_t slot1;     // Hz (its receive frequency)
  int toneA, toneB;  // tone indexes (3: off)
};

// Band 1 of the message file's table (136-174 MHz, 6.25 kHz step).
constexpr int kStartingBand = 1;
constexpr StartingChannel kChannels[] = {
    {0x01, 150012500, 150012500, kToneOff, kToneOff},
    {0x02, 152500000, 157100000, 28, 28},  // 88.5 Hz both ways
    {0x03, 155750000, 155750000, 44, kToneOff},  // 100.0 Hz
    {0x10, 160025000, 160625000, 20, 20},  // 123.0 Hz
};
constexpr int kChannelCount = static_cast<int>(sizeof kChannels / sizeof kChannels[0]);

// The device devsim is by default: version 2.31A.
constexpr int kDeviceMajor = 2, kDeviceMinor = 31, kDeviceRevision = 1;

bool BuildImage(unsigned memoryBytes, std::vector<uint8_t>* memory, std::string* error) {
  LoadBandTable();
  ResetBandState();
  NewImage();
  if (bandTable.count <= kStartingBand) {
    *error = "the message file has no band " + std::to_string(kStartingBand);
    return false;
  }
  SelectBand(kStartingBand);
  imageState.image[kHdrChannelCount] = kChannelCount;
  imageState.workHeader[kHdrChannelCount] = kChannelCount;
  const std::array<uint8_t, 14> emptyChannel = imageState.workChannel;  // as NewImage leaves it
  for (int c = 0; c < kChannelCount; ++c) {
    const StartingChannel& s = kChannels[c];
    imageState.workChannel = emptyChannel;
    imageState.workChannel[kChLabel] = s.label;
    SetToneIndexes(imageState.workChannel.data(), s.toneA, s.toneB);
    imageState.workPair = FrequencyPair{{s.slot0, s.slot1}};
    if (StoreChannel(c) != StoreResult::ok) {
      *error = "the set pool is full";
      return false;
    }
  }
  firmwareFlag = FirmwareFlagOf(kDeviceMajor, kDeviceMinor, kDeviceRevision);
  if (uint16_t packed = PackFrequencies(DeviceCoding()); packed != kPackOk) {
    *error = "the frequencies cannot be packed (result " + std::to_string(packed) + ")";
    return false;
  }
  StampDate();
  ComputeCheckWord(true, memoryBytes > kLowFirstAbove);
  size_t length = static_cast<size_t>(ImageLength() + 2);
  if (length > memoryBytes) {
    *error = "the image does not fit a " + std::to_string(memoryBytes) + "-byte memory";
    return false;
  }
  memory->assign(imageState.image.begin(), imageState.image.begin() + static_cast<long>(length));
  memory->resize(memoryBytes, 0x00);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned memoryBytes = 2048;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--size" && i + 1 < argc) {
      std::string v = argv[++i];
      memoryBytes = v == "128" ? 128 : v == "512" ? 512 : v == "2048" ? 2048 : 0;
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2 || memoryBytes == 0) {
    fprintf(stderr, "usage: devsim_starting_memory MESSAGE_FILE MEMORY_FILE [--size 128|512|2048]\n");
    return 2;
  }
  pc::SetStandardDisplay(pc::DisplayKind::headless, false);
  pc::MachineOptions options;
  std::string error;
  if (!pc::StartMachine(argc, argv, options, &error)) {
    fprintf(stderr, "devsim_starting_memory: %s\n", error.c_str());
    return 1;
  }
  pc::UseRealClock();  // today's date in the header
  int count = kMessageIndexSize;
  std::vector<uint8_t> memory;
  bool built = LoadMessages(paths[0], &count) == kMessagesLoaded;
  if (!built) error = "cannot read the message file " + paths[0];
  else built = BuildImage(memoryBytes, &memory, &error);
  CloseMessages();
  pc::StopMachine();
  if (!built) {
    fprintf(stderr, "devsim_starting_memory: %s\n", error.c_str());
    return 1;
  }
  if (!SaveFileAtomically(paths[1], memory.data(), memory.size())) {
    fprintf(stderr, "devsim_starting_memory: cannot write %s\n", paths[1].c_str());
    return 1;
  }
  return 0;
}
