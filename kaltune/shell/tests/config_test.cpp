/*
 * Checks how the configuration record is read from and written to KALTUNE.CFG, and how its fields
 * are kept apart. The record is a byte array with fields at fixed offsets, where a text is a
 * length byte followed by its characters. ReadConfig also copies the mask into
 * config.rememberedMask, and RememberMask carries it back into the record. The state is global, so
 * the fixture resets it for each test and works in a directory tree of its own.
 */
#include "kaltune/config/config.h"

#include <gtest/gtest.h>

#include <numeric>

#include "kaltune/shell/tests/shell_fixture.h"

namespace kaltune {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Enter();
    config = ConfigState{};
  }
  void TearDown() override { tree_.Leave(); }
  testing::ProgramTree tree_;
};

// The bytes differ from their neighbours, so a shifted read shows up. Without the fixed 5, the
// mask length at offset 4 would be 4 * 7 + 1 = 29, more than the 20 characters a mask can have.
std::vector<uint8_t> Pattern(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  if (length > kCfgDataMask) bytes[kCfgDataMask] = 5;  // a sane mask length, so the mask is checkable
  return bytes;
}

TEST_F(ConfigTest, AFileOfAnyLengthFillsOnlyThe384FileBytes) {
  // The lengths end before the mask, inside the record, at exactly 384 bytes and past it. With 385
  // bytes, the last one must not reach the record.
  for (size_t length : {size_t{0}, size_t{3}, size_t{100}, size_t{128}, size_t{200}, size_t{384}, size_t{385},
                        size_t{1000}}) {
    std::vector<uint8_t> file = Pattern(length);
    WriteBytes("KALTUNE.CFG", file);
    // Old contents that must be gone after the read: what a short file does not supply becomes 0
    // and does not keep 0xEE.
    config.record.fill(0xEE);
    config.configChanged = true;
    ASSERT_TRUE(ReadConfig("KALTUNE.CFG")) << length;
    for (size_t i = 0; i < config.record.size(); ++i) {
      uint8_t expected = i < length && i < kConfigFileBytes ? file[i] : 0;
      ASSERT_EQ(config.record[i], expected) << "file of " << length << " bytes, offset " << i;
    }
    EXPECT_FALSE(config.configChanged);
    EXPECT_EQ(config.rememberedMask, DataMask()) << length;
  }
}

TEST_F(ConfigTest, AMissingFileGivesAZeroRecordAndAnEmptyMask) {
  config.record.fill(0xEE);
  config.configChanged = true;
  EXPECT_FALSE(ReadConfig("NOSUCH.CFG"));
  EXPECT_TRUE(std::all_of(config.record.begin(), config.record.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(config.rememberedMask, "");
  EXPECT_FALSE(config.configChanged);
}

TEST_F(ConfigTest, LengthBytesBeyondAFieldAreCutToItsWidth) {
  std::vector<uint8_t> file(kConfigFileBytes, 'z');
  // 255 and 200 are far too long, while 42 is just one more than the 41 characters a text field
  // holds, so the cut is checked at its edge too.
  file[kCfgDataMask] = 255;
  file[kCfgSetupText] = 200;
  file[kCfgReportHeader4] = 42;
  WriteBytes("KALTUNE.CFG", file);
  ASSERT_TRUE(ReadConfig("KALTUNE.CFG"));
  EXPECT_EQ(config.rememberedMask, std::string(kDataMaskChars, 'z'));
  EXPECT_EQ(ConfigString(kCfgSetupText, kConfigTextChars).size(), size_t{kConfigTextChars});
  EXPECT_EQ(ConfigString(kCfgReportHeader4, kConfigTextChars).size(), size_t{kConfigTextChars});
}

TEST_F(ConfigTest, WriteSavesExactlyTheFileBytesInTheCurrentDirectory) {
  for (size_t i = 0; i < config.record.size(); ++i) config.record[i] = static_cast<uint8_t>(i);
  ASSERT_TRUE(WriteConfig());
  // WriteConfig gets no path; reading through the full path of the work directory shows where the
  // file went.
  std::vector<uint8_t> file = ReadBytes(tree_.work + "KALTUNE.CFG");
  ASSERT_EQ(file.size(), size_t{kConfigFileBytes});
  EXPECT_TRUE(std::equal(file.begin(), file.end(), config.record.begin()));
}

// The setup window's number and text have storage of their own: no field
// changes another, and each lands at its offset in the file.
TEST_F(ConfigTest, SetupNumberAndTextShareNoBytesWithOtherFields) {
  // Each neighbour is filled as far as it goes: twenty letters take bytes 5 to 24, right up to the
  // setup number at 25, and the 60 characters below are cut to 41.
  SetConfigString(kCfgDataMask, kDataMaskChars, "ABCDEFGHIJKLMNOPQRST");
  for (int offset : {kCfgReportHeader1, kCfgReportHeader2, kCfgReportHeader3, kCfgReportHeader4})
    SetConfigString(offset, kConfigTextChars, "header " + std::to_string(offset));
  SetSetupNumber(0xBEEF);
  SetConfigString(kCfgSetupText, kConfigTextChars, std::string(60, 'T'));

  EXPECT_EQ(DataMask(), "ABCDEFGHIJKLMNOPQRST");
  for (int offset : {kCfgReportHeader1, kCfgReportHeader2, kCfgReportHeader3, kCfgReportHeader4})
    EXPECT_EQ(ConfigString(offset, kConfigTextChars), "header " + std::to_string(offset));
  EXPECT_EQ(SetupNumber(), 0xBEEF);
  EXPECT_EQ(ConfigString(kCfgSetupText, kConfigTextChars), std::string(kConfigTextChars, 'T'));

  ASSERT_TRUE(WriteConfig());
  std::vector<uint8_t> file = ReadBytes("KALTUNE.CFG");
  ASSERT_EQ(file.size(), size_t{kConfigFileBytes});
  // The number is stored low byte first, so 0xBEEF gives 0xEF and then 0xBE.
  EXPECT_EQ(file[25], 0xEF);
  EXPECT_EQ(file[26], 0xBE);
  EXPECT_EQ(file[298], kConfigTextChars);
  EXPECT_EQ(file[299], 'T');
  // The text starts at 299, so its 41st and last character is at 339, and 340 must still be 0.
  EXPECT_EQ(file[339], 'T');
  EXPECT_EQ(file[340], 0);
  EXPECT_EQ(file[4], 20);
  EXPECT_EQ(file[5], 'A');
  EXPECT_EQ(file[64 + 1], 'h');
  for (int i : {3, 27, 28, 29, 30, 31, 383}) EXPECT_EQ(file[static_cast<size_t>(i)], 0) << i;
}

TEST_F(ConfigTest, RememberMaskKeepsTwentyCharactersAndMarksTheChange) {
  SetSetupNumber(1234);
  config.rememberedMask = "A:\\RADIOS\\WORKSHOP\\NORTH\\*.DAT";
  RememberMask();
  EXPECT_TRUE(config.configChanged);
  EXPECT_EQ(ConfigByte(kCfgDataMask), kDataMaskChars);
  // The twentieth character is the N of NORTH. One more would land on the low byte of the setup
  // number, which is why 1234 is checked next.
  EXPECT_EQ(DataMask(), "A:\\RADIOS\\WORKSHOP\\N");
  EXPECT_EQ(SetupNumber(), 1234);

  // A shorter mask after a longer one: the length byte decides what is read, so nothing of the old
  // text may show behind "*.DAT".
  config.rememberedMask = "*.DAT";
  RememberMask();
  EXPECT_EQ(DataMask(), "*.DAT");
}

}  // namespace
}  // namespace kaltune
