/*
 * Checks loading and saving of data files against the global image, in a temporary directory. A
 * file is the used part of the image, whose length follows from the set and channel counts in its
 * header, plus a check word of two bytes. Loading compares the size with those counts before it
 * touches the image, and reports a wrong check word through a flag while still loading. The image
 * starts with a pattern of its own, so bytes a load should leave alone can be told from bytes of
 * the file.
 */
#include "kaltune/shell/data_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "kaltune/data/radio_image.h"
#include "pc/dos_files.h"
#include "pc/testing/temp_dir.h"

namespace kaltune {
namespace {

namespace pt = pc::testing;

// TEST_SOURCE_DIR comes from the build, so the fixtures are found although the tests change to a
// temporary directory.
std::string Fixture(const char* name) { return std::string(TEST_SOURCE_DIR) + "/kaltune/shell/tests/fixtures/" + name; }

// Images as the data files hold them: 2 sets and 3 channels (106 bytes and
// the check word); the same with one set byte changed after the check word
// was made.
constexpr const char* kGoodFile = "two_sets_three_channels.dat";
constexpr const char* kDamagedFile = "check_word_wrong.dat";
// A header of 28 bytes, 18 for each set, 14 for each channel and 2 for the check word: 28 + 36 +
// 42 + 2 = 108.
constexpr size_t kGoodFileBytes = 28 + 2 * 18 + 3 * 14 + 2;

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pt::EnterTempDir(&dir, "datafiles"));
    imageState = ImageState{};
    // Something to tell apart from any file's bytes.
    for (size_t i = 0; i < imageState.image.size(); ++i) imageState.image[i] = static_cast<uint8_t>(i * 13 + 5);
  }
  void TearDown() override { pt::LeaveTempDir(&dir); }
  // Writes under the exact name given, without the case-blind lookup that the code under test
  // uses.
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(pt::WriteFileBytes(dir.path + "/" + name, bytes));
  }
  pt::TempDir dir;
};

TEST_F(DataFilesTest, FixtureLoadsWholeAndSavesBackByteForByte) {
  std::vector<uint8_t> file = pt::ReadFileBytes(Fixture(kGoodFile));
  ASSERT_EQ(file.size(), kGoodFileBytes);
  Put("RADIO.DAT", file);
  auto before = imageState.image;
  // Starts at the opposite of the expected value, so a load that never sets the flag would fail
  // here.
  bool damaged = true;
  ASSERT_EQ(LoadDataFile("RADIO.DAT", &damaged), 0);
  EXPECT_FALSE(damaged);
  EXPECT_TRUE(imageState.redrawAllFields);
  EXPECT_EQ(ImageLength() + 2, static_cast<int>(file.size()));
  EXPECT_TRUE(std::equal(file.begin(), file.end(), imageState.image.begin()));
  EXPECT_TRUE(std::equal(before.begin() + file.size(), before.end(), imageState.image.begin() + file.size()))
      << "bytes past the file keep their values";

  ASSERT_EQ(SaveDataFile("COPY.DAT"), 0);
  EXPECT_EQ(pt::ReadFileBytes(dir.path + "/COPY.DAT"), file);
}

TEST_F(DataFilesTest, SaveWritesLPlusTwoBytesWithTheCheckWordHighByteFirst) {
  NewImage();  // S = 1, C = 1: L = 60
  // The second channel makes the length 60 + 14 = 74, so the check word belongs in bytes 74 and
  // 75.
  imageState.image[kHdrChannelCount] = 2;
  imageState.image[30] = 0x12;
  // Far longer than the 76 bytes to be saved, so any of the old contents left at the end would
  // show in the size.
  Put("OLD.DAT", std::vector<uint8_t>(5000, 0xAA));
  ASSERT_EQ(SaveDataFile("OLD.DAT"), 0) << "an existing file is replaced";
  std::vector<uint8_t> saved = pt::ReadFileBytes(dir.path + "/OLD.DAT");
  ASSERT_EQ(saved.size(), 28u + 18 + 2 * 14 + 2);
  // Worked out again from the saved bytes, without the check word itself, and then compared high
  // byte first.
  uint16_t crc = CheckWordOf(saved.data(), 74, imageState.layout);
  EXPECT_EQ(saved[74], crc >> 8);
  EXPECT_EQ(saved[75], crc & 0xFF);
  EXPECT_TRUE(std::equal(saved.begin(), saved.end(), imageState.image.begin())) << "the image got the check word";
}

TEST_F(DataFilesTest, CaseBlindNamesFindTheFileThatExists) {
  Put("radio.dat", pt::ReadFileBytes(Fixture(kGoodFile)));
  EXPECT_EQ(LoadDataFile("RADIO.DAT"), 0);
  ASSERT_EQ(SaveDataFile("RADIO.DAT"), 0);
  struct stat st;
  // stat sees the real names of the file system, so it fails for the upper-case name if the save
  // went to the existing file.
  EXPECT_EQ(stat((dir.path + "/RADIO.DAT").c_str(), &st), -1) << "saved over radio.dat, no second file";
  EXPECT_EQ(pt::ReadFileBytes(dir.path + "/radio.dat").size(), kGoodFileBytes);
}

// Files that are not a whole data file are refused and change nothing.
TEST_F(DataFilesTest, FilesOfTheWrongSizeAreRefused) {
  std::vector<uint8_t> good = pt::ReadFileBytes(Fixture(kGoodFile));
  // The 107-byte case has a complete header, set and channel area, so it is refused only because
  // the counts ask for 106 + 2 bytes. The last case is one byte more than the 8192 the image
  // holds.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int result;
  } cases[] = {
      {"empty", {}, kDataFileTooShort},
      {"part of a header", std::vector<uint8_t>(good.begin(), good.begin() + 20), kDataFileTooShort},
      {"without the check word's last byte", std::vector<uint8_t>(good.begin(), good.end() - 1), kDataFileTooShort},
      {"one byte past the image", std::vector<uint8_t>(8193, 0), kDataFileTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("BAD.DAT", c.bytes);
    auto before = imageState.image;
    imageState.redrawAllFields = false;
    EXPECT_EQ(LoadDataFile("BAD.DAT"), c.result);
    EXPECT_EQ(imageState.image, before);
    EXPECT_FALSE(imageState.redrawAllFields);
  }
  // One set and no channels need only 28 + 18 + 2 = 48 bytes, so this also shows that a file
  // longer than its counts ask for is accepted.
  std::vector<uint8_t> largest(8192, 0);
  largest[kHdrSetCount] = 1;
  Put("BIG.DAT", largest);
  EXPECT_EQ(LoadDataFile("BIG.DAT"), 0) << "8192 bytes fill the image";
}

TEST_F(DataFilesTest, WrongCheckWordStillLoadsAndSaysSo) {
  Put("HURT.DAT", pt::ReadFileBytes(Fixture(kDamagedFile)));
  // Starts false, so only the load can turn it on. The result is still 0: a wrong check word is a
  // warning to the caller, not a failure.
  bool damaged = false;
  EXPECT_EQ(LoadDataFile("HURT.DAT", &damaged), 0);
  EXPECT_TRUE(damaged);
  EXPECT_EQ(imageState.image[kHdrChannelCount], 3);
}

TEST_F(DataFilesTest, ErrorsAreTheIoResults) {
  auto before = imageState.image;
  // A missing file and a missing directory give different results, which lets the load dialog name
  // the reason.
  EXPECT_EQ(LoadDataFile("NONE.DAT"), pc::kIoFileNotFound);
  EXPECT_EQ(LoadDataFile("NODIR\\NONE.DAT"), pc::kIoPathNotFound);
  EXPECT_EQ(imageState.image, before);
  EXPECT_NE(SaveDataFile("*.DAT"), 0);
  EXPECT_NE(SaveDataFile("NODIR\\X.DAT"), 0);
}

}  // namespace
}  // namespace kaltune
