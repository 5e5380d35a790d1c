#include "kaltune/data/radio_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

// CRC-16/KERMIT the textbook way, one bit at a time, as a reference that
// shares nothing with the code under test.
uint16_t BitwiseKermit(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
  }
  return crc;
}

class RadioImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    imageState = ImageState{};
    NewImage();
  }

  // Gives the image c channels, each a copy of the working channel with its
  // own set taken from sets[i].
  void BuildChannels(const std::vector<std::array<uint8_t, 18>>& sets) {
    imageState.workHeader[kHdrChannelCount] = static_cast<uint8_t>(sets.size());
    imageState.image[kHdrChannelCount] = static_cast<uint8_t>(sets.size());
    for (size_t i = 0; i < sets.size(); ++i) {
      imageState.workSet = sets[i];
      imageState.workChannel[kChLabel] = static_cast<uint8_t>(i);
      ASSERT_EQ(StoreChannel(static_cast<int>(i)), StoreResult::ok);
    }
  }
};

TEST_F(RadioImageTest, NewImageDefaults) {
  EXPECT_EQ(SetCount(), 1);
  EXPECT_EQ(ChannelCount(), 1);
  EXPECT_EQ(ImageLength(), 60);  // S = 1, C = 1: a data file of 62 bytes
  EXPECT_EQ(imageState.image[kHdrBaseSlot0], 0x80);
  EXPECT_EQ(imageState.image[kHdrBaseSlot1], 0x80);
  EXPECT_EQ(imageState.workChannel[kChTones], 0xC3);
  EXPECT_EQ(imageState.workChannel[kChOffset0High], 0x0F);
  EXPECT_EQ(imageState.workChannel[kChOffset1Low], 0xFF);
  EXPECT_TRUE(imageState.redrawAllFields);
  EXPECT_EQ(imageState.channelShown, 1);
  // The channel record itself is only written by the first store.
  ASSERT_EQ(StoreChannel(0), StoreResult::ok);
  EXPECT_EQ(imageState.image[ChannelOffset(0) + kChTones], 0xC3);
  EXPECT_EQ(ImageLength(), 60);
}

TEST_F(RadioImageTest, EqualSetsAreStoredOnceAndAChangedSetAddsOne) {
  std::array<uint8_t, 18> a{};
  a[0] = 7;
  BuildChannels({a, a, a});
  EXPECT_EQ(SetCount(), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(imageState.image[ChannelOffset(i)] >> 2, 0);

  LoadChannel(1);
  imageState.workSet[5] = 0x42;
  ASSERT_EQ(StoreChannel(1), StoreResult::ok);
  EXPECT_EQ(SetCount(), 2);
  EXPECT_EQ(imageState.image[ChannelOffset(1)] >> 2, 1);
  EXPECT_EQ(imageState.image[SetOffset(1) + 5], 0x42);
  EXPECT_EQ(imageState.image[ChannelOffset(2) + kChLabel], 2);  // records moved intact
  EXPECT_EQ(ImageLength(), 28 + 18 * 2 + 14 * 3);

  // Back to the shared set: the pool shrinks again and the records follow.
  LoadChannel(1);
  imageState.workSet[5] = 0;
  ASSERT_EQ(StoreChannel(1), StoreResult::ok);
  EXPECT_EQ(SetCount(), 1);
  EXPECT_EQ(imageState.image[ChannelOffset(1) + kChLabel], 1);
  EXPECT_EQ(imageState.workHeader[kHdrSetCount] & kSetCountMask, 1);
}

TEST_F(RadioImageTest, StoreKeepsUncheckedBitsAndStepChoice) {
  imageState.workHeader[kHdrSetCount] = 0x80 | 1;  // step choice 10
  imageState.workChannel[kChSetIndex] = 0x02;
  ASSERT_EQ(StoreChannel(0), StoreResult::ok);
  EXPECT_EQ(imageState.image[kHdrSetCount], 0x81);
  EXPECT_EQ(imageState.image[ChannelOffset(0)] & 3, 2);
}

TEST_F(RadioImageTest, StoreSaveChangeStoreKeepsRecordsWhereTheCountSays) {
  std::array<uint8_t, 18> a{}, b{};
  b[17] = 9;
  BuildChannels({a, b});
  std::vector<uint8_t> saved(imageState.image.begin(), imageState.image.begin() + ImageLength() + 2);
  // A save stores the current channel and leaves the working copies as
  // they are; then a set field changes and the channel is stored again.
  LoadChannel(0);
  ASSERT_EQ(StoreChannel(0), StoreResult::ok);
  imageState.workSet[3] = 0x55;
  ASSERT_EQ(StoreChannel(0), StoreResult::ok);
  EXPECT_EQ(SetCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(imageState.image[ChannelOffset(i) + kChLabel], i);
  int set0 = imageState.image[ChannelOffset(0)] >> 2;
  int set1 = imageState.image[ChannelOffset(1)] >> 2;
  EXPECT_EQ(imageState.image[SetOffset(set0) + 3], 0x55);
  EXPECT_EQ(imageState.image[SetOffset(set1) + 17], 9);
  EXPECT_EQ(saved.size(), static_cast<size_t>(ImageLength() + 2));
}

// A working header left over from another image (a load or device read
// without channels loads no channel) may name a different channel count.
// The store keeps the image's count and rebuilds the pool for exactly
// those channels.
TEST_F(RadioImageTest, AStaleWorkingChannelCountChangesNeitherCountNorPool) {
  struct Case {
    int imageChannels;
    int workingChannels;
  } cases[] = {{3, 5}, {3, 1}, {0, 1}, {1, 0}};
  for (const Case& c : cases) {
    SetUp();
    std::array<uint8_t, 18> a{}, b{};
    a[0] = 1;
    b[0] = 2;
    std::vector<std::array<uint8_t, 18>> sets;
    for (int i = 0; i < c.imageChannels; ++i) sets.push_back(i % 2 ? b : a);
    if (c.imageChannels > 0) BuildChannels(sets);
    else imageState.image[kHdrChannelCount] = 0;
    // Past the records: bytes that a wrong count would take for channels.
    for (int at = ImageLength(); at < ImageLength() + 14 * 5; ++at) imageState.image[at] = 0xFC;
    int setsBefore = SetCount();
    LoadChannel(0);
    imageState.workHeader[kHdrChannelCount] = static_cast<uint8_t>(c.workingChannels);
    imageState.workHeader[10] = 0x5A;  // an edited header field still arrives

    ASSERT_EQ(StoreChannel(0), StoreResult::ok);
    std::string label = std::to_string(c.imageChannels) + " in the image, " + std::to_string(c.workingChannels) +
                        " in the working header";
    EXPECT_EQ(ChannelCount(), c.imageChannels) << label;
    EXPECT_EQ(imageState.workHeader[kHdrChannelCount], c.imageChannels) << label;
    EXPECT_EQ(SetCount(), c.imageChannels == 0 ? 0 : std::min(c.imageChannels, 2)) << label;
    EXPECT_LE(SetCount(), std::max(setsBefore, 2)) << label;
    EXPECT_EQ(imageState.image[10], 0x5A) << label;
    for (int i = 0; i < c.imageChannels; ++i) {
      const uint8_t* record = &imageState.image[ChannelOffset(i)];
      EXPECT_EQ(record[kChLabel], i) << label << ", channel " << i;
      int set = record[kChSetIndex] >> kSetIndexShift;
      ASSERT_LT(set, SetCount()) << label << ", channel " << i;
      EXPECT_EQ(imageState.image[SetOffset(set)], i % 2 ? 2 : 1) << label << ", channel " << i;
    }
  }
}

// The pool keeps every set the count field can name (63, as a device read
// may bring); only a 64th distinct set is refused, and changes nothing.
TEST_F(RadioImageTest, ThePoolHoldsSixtyThreeSetsAndRefusesASixtyFourth) {
  for (int distinct : {57, 63}) {
    SCOPED_TRACE(std::to_string(distinct) + " sets");
    SetUp();
    std::vector<std::array<uint8_t, 18>> sets(static_cast<size_t>(distinct));
    for (int i = 0; i < distinct; ++i) sets[static_cast<size_t>(i)][0] = static_cast<uint8_t>(i);
    sets.push_back(sets[0]);  // one channel more, sharing set 0
    BuildChannels(sets);
    ASSERT_EQ(SetCount(), distinct);
    int last = distinct;  // the channel that shares set 0
    // Storing the channels as they are keeps the image as it is.
    std::array<uint8_t, kImageBytes> before = imageState.image;
    LoadChannel(last);
    EXPECT_EQ(StoreChannel(last), StoreResult::ok);
    EXPECT_EQ(imageState.image, before);
    imageState.workSet[0] = 200;  // a set of its own
    if (distinct < kMaxSets) {
      EXPECT_EQ(StoreChannel(last), StoreResult::ok);
      EXPECT_EQ(SetCount(), distinct + 1);
    } else {
      EXPECT_EQ(StoreChannel(last), StoreResult::setPoolFull);
      EXPECT_EQ(imageState.image, before);
    }
  }
}

TEST_F(RadioImageTest, CheckWordIsKermitWithTwoExclusions) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(CheckWordOf(digits, 9, imageState.layout), 0x2189);

  std::mt19937 random(1234);
  for (int round = 0; round < 20; ++round) {
    std::array<uint8_t, 18> set{};
    std::vector<std::array<uint8_t, 18>> sets;
    int channels = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < channels; ++i) {
      for (auto& b : set) b = static_cast<uint8_t>(random() % 3);  // some repeat
      sets.push_back(set);
    }
    SetUp();
    for (size_t i = 2; i < 28; ++i)
      if (i != kHdrSetCount && i != kHdrChannelCount) imageState.workHeader[i] = static_cast<uint8_t>(random());
    BuildChannels(sets);
    int length = ImageLength();
    std::vector<uint8_t> reference(imageState.image.begin(), imageState.image.begin() + length);
    reference[kHdrCurrentChannel] = 0;
    for (int i = 0; i < ChannelCount(); ++i) reference[ChannelOffset(i)] &= 0xFC;
    ComputeCheckWord(true, false);
    uint16_t expected = BitwiseKermit(reference);
    EXPECT_EQ(imageState.image[length], expected >> 8);
    EXPECT_EQ(imageState.image[length + 1], expected & 0xFF);
    EXPECT_TRUE(ComputeCheckWord(false, false));

    // The excluded bits do not change it.
    imageState.image[kHdrCurrentChannel] ^= 0xFF;
    imageState.image[ChannelOffset(0)] ^= 0x03;
    EXPECT_TRUE(ComputeCheckWord(false, false));
    // Stored low byte first: the same word, the other order.
    ASSERT_TRUE(ComputeCheckWord(true, true));
    EXPECT_EQ(imageState.image[length], expected & 0xFF);
    EXPECT_EQ(imageState.image[length + 1], expected >> 8);
    // Any covered byte does change it.
    imageState.image[ChannelOffset(0) + kChLabel] ^= 0x01;
    EXPECT_FALSE(ComputeCheckWord(false, true));
  }
}

TEST(DateStamp, TextsAndStamping) {
  struct Case {
    int day, month, storedYear;
    const char* shortText;
    const char* longText;
  } cases[] = {
      {5, 3, 12, "05-Mar-92", "05-Mar-1992"},
      {31, 12, 19, "31-Dec-99", "31-Dec-1999"},
      {1, 1, 20, "01-Jan-0", "01-Jan-2000"},
      {9, 10, 46, "09-Oct-26", "09-Oct-2026"},
      {1, 0, 12, "01-----92", "01-----1992"},  // damaged month
  };
  for (const Case& c : cases) {
    uint16_t packed = static_cast<uint16_t>(c.day + c.month * 32 + c.storedYear * 512);
    EXPECT_EQ(DateStampText(packed, false), c.shortText);
    EXPECT_EQ(DateStampText(packed, true), c.longText);
  }
  pc::testing::HeadlessOptions options;
  options.year = 2026;
  options.month = 12;
  options.day = 22;
  pc::testing::StartHeadless(options);
  imageState = ImageState{};
  StampDate();
  uint16_t packed = static_cast<uint16_t>(imageState.image[0] | imageState.image[1] << 8);
  EXPECT_EQ(DateStampText(packed, true), "22-Dec-2026");
  pc::testing::StopHeadless();
}

}  // namespace
}  // namespace kaltune
