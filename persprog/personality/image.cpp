/*
 * Holds the personality image in memory and moves data between its raw bytes and the working
 * values. UnpackImage copies records and checksums out, clears erased channels, and then decodes
 * the option bytes. PackImage copies only records and checksums back, so the option bytes must
 * already be current in RawImage. No step here recomputes a stored checksum: after a record is
 * edited, its channelChecksum has to be set from ChannelChecksum, or ChecksumMismatches reports
 * the channel.
 */
#include "persprog/personality/image.h"

#include "persprog/personality/tones.h"
#include "persprog/common/settings.h"

namespace persprog {

RawImageBytes RawImage{};
std::array<ChannelRecord, kChannelCount + 1> channelRecords{};
std::array<uint8_t, kChannelCount + 1> channelChecksum{};
std::array<bool, kChannelCount + 1> channelChanged{};
OptionValues options{};
std::array<ChannelViewEntry, kChannelCount + 1> ChannelView{};
int currentChannel = 0;

// Channel numbers start at 1: channel 1 lies at 00h and channel 16 at 5Ah. Channel 0 would give a
// negative offset.
static int RecordOffset(int channel) { return kChannelRecordsStart + kChannelRecordSize * (channel - 1); }
static int ChecksumOffset(int channel) { return kChecksumsStart + channel - 1; }

void ResetImage() {
  abortFlag = false;
  options.optionFlags = 0;
  options.timerTens = 0;
  options.scanDelayCode = 0;
  options.scanWaitCode = 0;
  options.lookbackCode = 0;
  channelChanged.fill(false);
  ChannelView.fill(ChannelViewEntry{});
  RawImage.fill(0);
  channelChecksum.fill(0);
  BuildToneTable();
}

static void InitialiseErasedOptionBlock() {
  channelChanged[0] = true;
  RawImage[kOptUnused70] = 0;
  RawImage[kOptUnused71] = 0;
  RawImage[kOptFlags] = 0;
  // Clears 78h to 7Fh, which also switches both priority channels off and empties the scan mask.
  for (int i = kOptUnused78; i < kOptionBlockStart + kOptionBlockSize; ++i) RawImage[i] = 0;
  RawImage[kOptBlankMark] = kBlankMarkValue;
  RawImage[kOptUnused77] = kBlank77Value;
}

// Both layouts of bytes 74h and 75h are unpacked; the editors use the one
// that fits the radio.
static void UnpackOptionValues() {
  uint8_t scanTimes = RawImage[kOptScanTimes];
  uint8_t lookbackPs = RawImage[kOptLookbackPs];
  options.optionFlags = RawImage[kOptFlags];
  options.timerTens = RawImage[kOptTimerTens];
  options.scanDelayCode = scanTimes & 0x0F;
  options.scanWaitCode = scanTimes >> 4;
  // The same byte read the version B way: 52h gives delay code 2 and wait code 5 above, and
  // rxOffCode 82 here.
  options.rxOffCode = scanTimes;
  options.lookbackCode = lookbackPs >> 4;
  options.rxOnCode = lookbackPs & 0x0F;
  options.psDelayCode = (lookbackPs >> 4) & 0x07;
  // Example: B3h gives power save on, psDelayCode 3 and rxOnCode 3, while the extended layout
  // reads lookbackCode 11 from it.
  options.powerSaveOn = (lookbackPs & 0x80) != 0;
  options.scanMask = static_cast<uint16_t>(RawImage[kOptScanMaskHi] << 8 | RawImage[kOptScanMaskLo]);
  options.priority1Index = RawImage[kOptPriority1] & 0x0F;
  options.priority1On = RawImage[kOptPriority1] >> 4;
  options.priority2Index = RawImage[kOptPriority2] & 0x0F;
  options.priority2On = RawImage[kOptPriority2] >> 4;
}

bool ErasedChannel(const ChannelRecord& record) {
  return record.RxWord() == kErasedWord && (record.bytes[kRecRxOpt] & kOptNBit9) != 0;
}

void UnpackImage() {
  for (int c = 1; c <= kChannelCount; ++c) {
    for (int i = 0; i < kChannelRecordSize; ++i) channelRecords[c].bytes[i] = RawImage[RecordOffset(c) + i];
    channelChecksum[c] = RawImage[ChecksumOffset(c)];
  }
  for (int c = 1; c <= kChannelCount; ++c) {
    if (!ErasedChannel(channelRecords[c])) continue;
    // Only the working copy is cleared; RawImage keeps the erased bytes until PackImage runs.
    channelRecords[c].bytes.fill(0);
    channelChecksum[c] = 0;
    channelChanged[c] = true;
  }
  // Has to come before the unpacking, so that the option values are decoded from the initialised
  // bytes.
  if (RawImage[kOptBlankMark] == kErasedBlockMark) InitialiseErasedOptionBlock();
  UnpackOptionValues();
}

void PackImage() {
  for (int c = 1; c <= kChannelCount; ++c) {
    RawImage[ChecksumOffset(c)] = channelChecksum[c];
    for (int i = 0; i < kChannelRecordSize; ++i) RawImage[RecordOffset(c) + i] = channelRecords[c].bytes[i];
  }
}

uint8_t ChannelChecksum(const ChannelRecord& record) {
  unsigned sum = 0;
  for (uint8_t b : record.bytes) sum += b;
  // A sum of 300 gives 256 - 44 = 212. The outer remainder turns 256 into 0 when the sum is
  // already a multiple of 256.
  return static_cast<uint8_t>((256 - sum % 256) % 256);
}

uint16_t ChecksumMismatches() {
  uint16_t mismatches = 0;
  for (int c = 1; c <= kChannelCount; ++c) {
    const ChannelRecord& record = channelRecords[c];
    if (record.RxWord() != 0 && ChannelChecksum(record) != channelChecksum[c])
      mismatches = static_cast<uint16_t>(mismatches | 1u << (c - 1));
  }
  return mismatches;
}

}  // namespace persprog
