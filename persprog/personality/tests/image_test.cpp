// The personality image: checksum, unpacking of read or loaded bytes
// (erased channels and an erased option block), packing back.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "persprog/personality/image.h"
#include "persprog/personality/tones.h"
#include "persprog/common/settings.h"

using namespace persprog;

namespace {

ChannelRecord Record(std::vector<uint8_t> bytes) {
  ChannelRecord record;
  for (size_t i = 0; i < bytes.size(); ++i) record.bytes[i] = bytes[i];
  return record;
}

void PutRecord(int channel, const ChannelRecord& record) {
  for (int i = 0; i < kChannelRecordSize; ++i) RawImage[6 * (channel - 1) + i] = record.bytes[i];
}

TEST(ChannelChecksumTest, MakesTheRecordSumToZero) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint8_t checksum;
  };
  const Case cases[] = {
      {{0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00}, 0x57},  // the 150 / 155 MHz channel
      {{0, 0, 0, 0, 0, 0}, 0x00},                    // cleared channel
      {{0x01, 0, 0, 0, 0, 0}, 0xFF},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x06},  // sum 5FA
      {{0x80, 0x80, 0, 0, 0, 0}, 0x00},              // sum exactly 100h
  };
  for (const Case& c : cases) {
    ChannelRecord record = Record(c.bytes);
    uint8_t checksum = ChannelChecksum(record);
    EXPECT_EQ(checksum, c.checksum) << "record starting " << int(c.bytes[0]);
    unsigned sum = checksum;
    for (uint8_t b : record.bytes) sum += b;
    EXPECT_EQ(sum % 256, 0u);
  }
}

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetImage();
    channelRecords.fill(ChannelRecord{});
  }
};

TEST_F(ImageTest, ResetEmptiesEverythingButTheRecordsAndBuildsTheToneTable) {
  RawImage.fill(0x55);
  channelChecksum.fill(9);
  channelChanged.fill(true);
  ChannelView[3].rxFreq = 150;
  options.optionFlags = 0xFF;
  options.timerTens = 12;
  options.scanDelayCode = options.scanWaitCode = options.lookbackCode = 3;
  channelRecords[2] = Record({1, 2, 3, 4, 5, 6});
  abortFlag = true;
  ToneTable.fill(0);

  ResetImage();

  for (uint8_t b : RawImage) ASSERT_EQ(b, 0);
  for (uint8_t c : channelChecksum) EXPECT_EQ(c, 0);
  for (bool changed : channelChanged) EXPECT_FALSE(changed);
  EXPECT_EQ(ChannelView[3].rxFreq, 0);
  EXPECT_EQ(options.optionFlags, 0);
  EXPECT_EQ(options.timerTens, 0);
  EXPECT_EQ(options.scanDelayCode + options.scanWaitCode + options.lookbackCode, 0);
  EXPECT_FALSE(abortFlag);
  EXPECT_EQ(ToneTable[8], 88.5);
  EXPECT_EQ(channelRecords[2].bytes[5], 6);  // refilled by UnpackImage before use
}

TEST_F(ImageTest, ErasedEepromUnpacksToClearedChannelsAndAnInitialisedOptionBlock) {
  for (int i = 0; i < kEepromSize; ++i) RawImage[i] = 0xFF;
  UnpackImage();

  for (int c = 1; c <= kChannelCount; ++c) {
    for (uint8_t b : channelRecords[c].bytes) EXPECT_EQ(b, 0) << "channel " << c;
    EXPECT_EQ(channelChecksum[c], 0);
    EXPECT_TRUE(channelChanged[c]);
  }
  EXPECT_TRUE(channelChanged[0]);
  for (int i : {0x70, 0x71, 0x72, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F})
    EXPECT_EQ(RawImage[i], 0) << "byte " << std::hex << i;
  EXPECT_EQ(RawImage[0x76], 0x03);
  EXPECT_EQ(RawImage[0x77], 0x30);
  for (int i : {0x73, 0x74, 0x75}) EXPECT_EQ(RawImage[i], 0xFF) << "byte " << std::hex << i;
  // The working values follow the initialised block.
  EXPECT_EQ(options.optionFlags, 0);
  EXPECT_EQ(options.timerTens, 0xFF);
  EXPECT_EQ(options.scanMask, 0);
  EXPECT_EQ(options.priority1On, 0);
}

TEST_F(ImageTest, OnlyAnErasedReceiveWordClearsAChannel) {
  PutRecord(1, Record({0xFF, 0xFF, 0xFF, 0xA0, 0xC1, 0x00}));  // erased receive, real transmit
  PutRecord(2, Record({0x00, 0x00, 0x08, 0xA0, 0xC1, 0x00}));  // unprogrammed receive only
  PutRecord(3, Record({0xFF, 0x7F, 0x08, 0xA0, 0xC1, 0x00}));  // 7FFF is a real word
  // FFFF with bit 9 of N clear is a real word: 430.99375 MHz on a UHF
  // radio at 6.25 kHz. Clearing it would lose the channel on every read.
  PutRecord(4, Record({0xFF, 0xFF, 0x08, 0xA0, 0xC1, 0x00}));
  RawImage[0x60] = 0x11;
  RawImage[0x61] = 0x22;
  RawImage[0x62] = 0x33;
  RawImage[0x63] = 0x44;
  UnpackImage();
  EXPECT_EQ(channelRecords[4].RxWord(), 0xFFFF);
  EXPECT_EQ(channelChecksum[4], 0x44);
  EXPECT_FALSE(channelChanged[4]);

  EXPECT_EQ(channelRecords[1].TxWord(), 0);
  EXPECT_EQ(channelChecksum[1], 0);
  EXPECT_TRUE(channelChanged[1]);
  EXPECT_EQ(channelRecords[2].TxWord(), 0xC1A0);
  EXPECT_EQ(channelRecords[2].bytes[kRecRxOpt], 0x08);
  EXPECT_EQ(channelChecksum[2], 0x22);
  EXPECT_FALSE(channelChanged[2]);
  EXPECT_EQ(channelRecords[3].RxWord(), 0x7FFF);
  EXPECT_EQ(channelChecksum[3], 0x33);
  EXPECT_FALSE(channelChanged[3]);
  EXPECT_FALSE(channelChanged[0]);  // byte 76h is 0 here, not erased
}

// After a read: which channels hold a checksum their record does not
// sum to. Erased and unprogrammed channels never count.
TEST_F(ImageTest, ChecksumMismatchesOfTheProgrammedChannels) {
  const std::vector<uint8_t> good = {0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00};  // checksum 57h
  struct Channel {
    std::vector<uint8_t> record;
    uint8_t checksum;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, Channel>> channels;  // the rest: six zeros, checksum 0
    bool erasedRest;                                // the rest all FF instead
    uint16_t mismatches;
  } cases[] = {
      {"an erased radio", {}, true, 0},
      {"a cleared radio", {}, false, 0},
      {"every checksum right", {{1, {good, 0x57}}, {16, {good, 0x57}}}, false, 0},
      {"channel 1 wrong", {{1, {good, 0x58}}}, false, 0x0001},
      {"channel 16 wrong", {{16, {good, 0x00}}}, false, 0x8000},
      {"channels 2 and 9 wrong", {{2, {good, 0x56}}, {9, {good, 0xFF}}, {10, {good, 0x57}}}, true, 0x0102},
      {"an erased channel with any checksum", {{4, {{0xFF, 0xFF, 0xFF, 2, 3, 4}, 0x12}}}, false, 0},
      {"an unprogrammed channel with any checksum", {{5, {{0, 0, 8, 0xA0, 0xC1, 0}, 0x12}}}, false, 0},
      {"a receive word 7FFF is programmed", {{6, {{0xFF, 0x7F, 0, 0, 0, 0}, 0x00}}}, false, 0x0020},
      {"a checksum byte FF on a programmed channel", {{7, {good, 0xFF}}}, true, 0x0040},
  };
  for (const Case& c : cases) {
    ResetImage();
    for (int i = 0; i < 0x70; ++i) RawImage[i] = c.erasedRest ? 0xFF : 0x00;
    for (const auto& [channel, ch] : c.channels) {
      PutRecord(channel, Record(ch.record));
      RawImage[0x5F + channel] = ch.checksum;
    }
    UnpackImage();
    EXPECT_EQ(ChecksumMismatches(), c.mismatches) << c.name;
  }
}

TEST_F(ImageTest, OptionBytesUnpackIntoBothLayouts) {
  RawImage[0x72] = 0xA5;
  RawImage[0x73] = 12;
  RawImage[0x74] = 0x4B;  // wait 4, delay B; version B: Rx off 4Bh
  RawImage[0x75] = 0xD7;  // lookback D; version B: on, delay 5, Rx on 7
  RawImage[0x7C] = 0xF4;
  RawImage[0x7D] = 0x0A;
  RawImage[0x7E] = 0x01;
  RawImage[0x7F] = 0x81;
  UnpackImage();

  EXPECT_EQ(options.optionFlags, 0xA5);
  EXPECT_EQ(options.timerTens, 12);
  EXPECT_EQ(options.scanDelayCode, 0xB);
  EXPECT_EQ(options.scanWaitCode, 4);
  EXPECT_EQ(options.rxOffCode, 0x4B);
  EXPECT_EQ(options.lookbackCode, 0xD);
  EXPECT_EQ(options.rxOnCode, 7);
  EXPECT_EQ(options.psDelayCode, 5);
  EXPECT_TRUE(options.powerSaveOn);
  EXPECT_EQ(options.priority1Index, 4);
  EXPECT_EQ(options.priority1On, 15);
  EXPECT_EQ(options.priority2Index, 10);
  EXPECT_EQ(options.priority2On, 0);
  EXPECT_EQ(options.scanMask, 0x8101);
}

TEST_F(ImageTest, PackThenUnpackGivesBackRecordsChecksumsAndTheFileOnlyBytes) {
  for (int i = 0; i < kRawImageSize; ++i) RawImage[i] = static_cast<uint8_t>(i * 7 + 3);
  RawImage[0x76] = 0x03;
  UnpackImage();  // a loaded file: no receive word is FFFF in this pattern
  const auto records = channelRecords;
  const auto checksums = channelChecksum;
  const RawImageBytes before = RawImage;

  PackImage();
  EXPECT_EQ(RawImage, before);  // nothing edited: the bytes are the same

  // An edit goes into bytes 0..6Fh only; the file-only bytes stay.
  channelRecords[16] = Record({0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00});
  channelChecksum[16] = ChannelChecksum(channelRecords[16]);
  PackImage();
  EXPECT_EQ(RawImage[0x5A], 0xA0);
  EXPECT_EQ(RawImage[0x6F], 0x57);
  for (int i = 0x70; i < kRawImageSize; ++i) ASSERT_EQ(RawImage[i], before[i]) << "byte " << i;

  UnpackImage();
  for (int c = 1; c <= 15; ++c) {
    EXPECT_EQ(channelRecords[c].bytes, records[c].bytes);
    EXPECT_EQ(channelChecksum[c], checksums[c]);
  }
  EXPECT_EQ(channelChecksum[16], 0x57);
}

}  // namespace
