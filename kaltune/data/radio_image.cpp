#include "kaltune/data/radio_image.h"

#include <algorithm>
#include <cstring>

#include "kaltune/data/field_marks.h"
#include "kaltune/data/frequency_coding.h"
#include "pc/clock.h"

namespace kaltune {

ImageState imageState;

int SetCount() { return imageState.image[kHdrSetCount] & kSetCountMask; }

int ChannelCount() { return imageState.image[kHdrChannelCount]; }

int SetOffset(int set) { return imageState.layout.headerBytes + imageState.layout.setBytes * set; }

int ChannelOffset(int channel) {
  return SetOffset(SetCount()) + imageState.layout.channelBytes * channel;
}

int ImageLength() { return ChannelOffset(ChannelCount()); }

static int SetIndexOf(const uint8_t* channel) { return channel[kChSetIndex] >> kSetIndexShift; }

// Room for every set the count field can name, at the set length the
// layout gives (18).
constexpr size_t kScratchPoolBytes = kMaxSets * 18;

// Builds the new pool in scratch; false when it would not fit. newIndex
// gets each channel's set index in the new pool.
static bool RebuildPool(int n, int channels, uint8_t* scratch, int* setsOut, uint8_t* newIndex) {
  const ImageLayout& layout = imageState.layout;
  int sets = 0;
  int maxSets = std::min(kMaxSets, static_cast<int>(kScratchPoolBytes / std::max<int>(layout.setBytes, 1)));
  for (int i = 0; i < channels; ++i) {
    const uint8_t* candidate = i == n ? imageState.workSet.data()
                                      : &imageState.image[SetOffset(SetIndexOf(&imageState.image[ChannelOffset(i)]))];
    int k = 0;
    while (k < sets && memcmp(scratch + k * layout.setBytes, candidate, layout.setBytes) != 0) ++k;
    if (k == sets) {
      if (sets == maxSets) return false;
      memcpy(scratch + sets * layout.setBytes, candidate, layout.setBytes);
      ++sets;
    }
    newIndex[i] = static_cast<uint8_t>(k);
  }
  *setsOut = sets;
  return true;
}

StoreResult StoreChannel(int n) {
  const ImageLayout& layout = imageState.layout;
  uint8_t scratch[kScratchPoolBytes];
  uint8_t newIndex[256];
  int sets = 0;
  // The image's channel count stands: the channel list and the loads change
  // it there, and a working header left over from an earlier image (a read
  // or load without channels) must not bring back channels it no longer has.
  int channels = ChannelCount();
  int records = ChannelOffset(0);  // where the records stand before the rebuild
  // Channel n's record is about to be replaced by the working channel; the
  // pool rebuild reads the other channels' indexes from the image.
  if (!RebuildPool(n, channels, scratch, &sets, newIndex)) return StoreResult::setPoolFull;

  imageState.frequencies[n] = imageState.workPair;
  memcpy(&imageState.image[records + layout.channelBytes * n], imageState.workChannel.data(), layout.channelBytes);
  memcpy(&imageState.image[2], &imageState.workHeader[2], layout.headerBytes - 2);
  imageState.image[kHdrChannelCount] = static_cast<uint8_t>(channels);
  imageState.workHeader[kHdrChannelCount] = static_cast<uint8_t>(channels);
  for (int i = 0; i < channels; ++i) {
    uint8_t& byte0 = imageState.image[records + layout.channelBytes * i + kChSetIndex];
    byte0 = static_cast<uint8_t>((byte0 & kChUncheckedBits) | (newIndex[i] << kSetIndexShift));
  }
  memmove(&imageState.image[SetOffset(sets)], &imageState.image[records],
          static_cast<size_t>(layout.channelBytes) * channels);
  memcpy(&imageState.image[SetOffset(0)], scratch, static_cast<size_t>(layout.setBytes) * sets);
  uint8_t count = static_cast<uint8_t>((imageState.image[kHdrSetCount] & kStepChoiceMask) | sets);
  imageState.image[kHdrSetCount] = count;
  imageState.workHeader[kHdrSetCount] = count;
  // The working channel's index follows its record, so a later store of the
  // same channel reads the right set.
  imageState.workChannel[kChSetIndex] = imageState.image[ChannelOffset(n) + kChSetIndex];
  return StoreResult::ok;
}

void LoadWorkingHeader() {
  memcpy(imageState.workHeader.data(), &imageState.image[0], imageState.layout.headerBytes);
}

void LoadChannel(int n) {
  const ImageLayout& layout = imageState.layout;
  LoadWorkingHeader();
  memcpy(imageState.workChannel.data(), &imageState.image[ChannelOffset(n)], layout.channelBytes);
  imageState.workPair = imageState.frequencies[n];
  int set = SetIndexOf(imageState.workChannel.data());
  memcpy(imageState.workSet.data(), &imageState.image[SetOffset(set)], layout.setBytes);
  imageState.currentChannel = static_cast<uint16_t>(n);
  imageState.channelShown = static_cast<uint16_t>(n + 1);
  imageState.setShown = static_cast<uint16_t>(set + 1);
}

void EmptyChannel(uint8_t* record) {
  memset(record, 0, imageState.layout.channelBytes);
  record[kChOffset0High] = 0x0F;
  record[kChOffset1High] = 0x0F;
  record[kChOffset0Low] = 0xFF;
  record[kChOffset1Low] = 0xFF;
  record[kChToneA] = 0x00;
  record[kChTones] = 0xC3;  // tone indexes A and B both 3: off
}

void AddFirstChannel() {
  if (ChannelCount() != 0) return;
  const ImageLayout& layout = imageState.layout;
  if (SetCount() > 0) memcpy(imageState.workSet.data(), &imageState.image[SetOffset(0)], layout.setBytes);
  else imageState.workSet.fill(0);
  EmptyChannel(imageState.workChannel.data());
  imageState.image[kHdrChannelCount] = 1;
  imageState.workHeader[kHdrChannelCount] = 1;
  memcpy(&imageState.image[ChannelOffset(0)], imageState.workChannel.data(), layout.channelBytes);
  imageState.frequencies[0] = FrequencyPair{{0, 0}};
  imageState.workPair = FrequencyPair{{0, 0}};
  imageState.currentChannel = 0;
  imageState.channelShown = 1;
  imageState.setShown = 1;
}

void NewImage() {
  FillMarks(true);
  imageState.workHeader.fill(0);
  imageState.workSet.fill(0);
  imageState.workChannel.fill(0);
  imageState.image.fill(0);
  imageState.frequencies.fill(FrequencyPair{{0, 0}});
  imageState.workPair = FrequencyPair{{0, 0}};

  imageState.workHeader[kHdrSetCount] = 1;
  imageState.workHeader[kHdrChannelCount] = 1;
  imageState.workHeader[kHdrFlags19] = 0;
  imageState.workHeader[kHdrBaseSlot1] = 0x80;
  imageState.workHeader[kHdrBaseSlot0] = 0x80;

  EmptyChannel(imageState.workChannel.data());

  imageState.currentChannel = 0;
  imageState.channelShown = 1;
  imageState.setShown = 1;
  // Band 1's offset and step come into force, but no band is current, so
  // the first frequency entered picks its band without a question.
  SelectBand(BandInTable(1));
  bandState.currentBand = kNoBand;
  imageState.redrawAllFields = true;
  memcpy(&imageState.image[0], imageState.workHeader.data(), imageState.layout.headerBytes);
}

static uint16_t CrcNibble(uint16_t crc, uint8_t nibble) {
  uint16_t q = static_cast<uint16_t>((crc ^ nibble) & 0x0F);
  return static_cast<uint16_t>((crc >> 4) ^ q ^ (q << 7) ^ (q << 12));
}

uint16_t CheckWordOf(const uint8_t* image, int length, const ImageLayout& layout) {
  int sets = image[kHdrSetCount] & kSetCountMask;
  int channelsStart = layout.headerBytes + layout.setBytes * sets;
  uint16_t crc = 0;
  for (int i = 0; i < length; ++i) {
    uint8_t b = image[i];
    if (i == kHdrCurrentChannel) b = 0;
    if (i >= channelsStart && (i - channelsStart) % layout.channelBytes == kChSetIndex)
      b = static_cast<uint8_t>(b & ~kChUncheckedBits);
    crc = CrcNibble(crc, static_cast<uint8_t>(b & 0x0F));
    crc = CrcNibble(crc, static_cast<uint8_t>(b >> 4));
  }
  return crc;
}

bool ComputeCheckWord(bool store, bool lowFirst) {
  int length = ImageLength();
  uint16_t crc = CheckWordOf(imageState.image.data(), length, imageState.layout);
  uint8_t first = lowFirst ? static_cast<uint8_t>(crc & 0xFF) : static_cast<uint8_t>(crc >> 8);
  uint8_t second = lowFirst ? static_cast<uint8_t>(crc >> 8) : static_cast<uint8_t>(crc & 0xFF);
  if (store) {
    imageState.image[length] = first;
    imageState.image[length + 1] = second;
  }
  return imageState.image[length] == first && imageState.image[length + 1] == second;
}

void StampDate() {
  pc::DosDate today = pc::GetDate();
  int twoDigitYear = today.year % 100;
  int stored = twoDigitYear >= 80 ? twoDigitYear - 80 : twoDigitYear + 20;
  uint16_t packed = static_cast<uint16_t>(today.day + today.month * 32 + stored * 512);
  imageState.image[kHdrDateStamp] = static_cast<uint8_t>(packed & 0xFF);
  imageState.image[kHdrDateStamp + 1] = static_cast<uint8_t>(packed >> 8);
}

std::string DateStampText(uint16_t packed, bool longYear) {
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int day = packed & 0x1F;
  int month = (packed >> 5) & 0x0F;
  int year = packed >> 9;
  char text[16];
  // A month outside 1..12 (a damaged image) shows as "---" rather than
  // reading past the month names.
  std::string monthText = month >= 1 && month <= 12 ? std::string(kMonths + 3 * month - 3, 3) : "---";
  if (longYear) {
    snprintf(text, sizeof text, "%02d-%s-%d", day, monthText.c_str(), year + 1980);
  } else {
    snprintf(text, sizeof text, "%02d-%s-%d", day, monthText.c_str(), (year + 80) % 100);
  }
  return text;
}

}  // namespace kaltune
