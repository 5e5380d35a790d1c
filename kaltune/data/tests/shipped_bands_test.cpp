// The band rows of the shipped KALTUNE.MSG through the program's own
// coding: a channel entered in a band, packed for a data file or a device
// and taken back by the band rules of a load or a read, is in the same band
// with the same frequencies.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "kaltune/config/config.h"
#include "kaltune/data/band_table.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/messages.h"
#include "kaltune/messages/tests/shipped_messages.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

struct Path {
  const char* name;
  bool read, firmware, with300;
};

const Path kPaths[] = {
    {"file load", false, false, false},
    {"read, firmware flag clear", true, false, false},
    {"read, firmware flag set", true, true, false},
    {"read, firmware flag set, 300", true, true, true},
};

class ShippedBandsTest : public kaltune::ShippedMessagesTest {
 protected:
  void SetUp() override {
    ShippedMessagesTest::SetUp();
    if (HasFatalFailure()) return;
    LoadBandTable();
  }
  void TearDown() override {
    firmwareFlag = false;
    mode300 = false;
    ResetBandState();
    bandTable = BandTable{};
    ShippedMessagesTest::TearDown();
  }

  // One channel at f in both slots, entered in band b with a step choice,
  // packed for the path and taken back again.
  void RoundTrip(const Path& path, int b, int choice, int32_t f) {
    imageState = ImageState{};
    ResetBandState();
    firmwareFlag = path.firmware;
    mode300 = path.with300;
    NewImage();
    uint8_t byte6 = static_cast<uint8_t>(1 | choice << 6);
    imageState.workHeader[kHdrSetCount] = byte6;
    imageState.image[kHdrSetCount] = byte6;
    SelectBand(b);
    imageState.frequencies[0] = FrequencyPair{{f, f}};
    ASSERT_EQ(path.read ? PackForDevice() : PackFrequencies(kCodingFile), kPackOk);
    imageState.frequencies[0] = FrequencyPair{{0, 0}};
    ResetBandState();
    firmwareFlag = path.firmware;
    if (path.read) BandAfterRead();
    else BandAfterLoad();
    EXPECT_EQ(bandState.currentBand, b) << "base byte " << int(imageState.image[kHdrBaseSlot0]);
    EXPECT_EQ(imageState.frequencies[0].slot[0], f);
    EXPECT_EQ(imageState.frequencies[0].slot[1], f);
  }
};

TEST_F(ShippedBandsTest, EveryBandComesBackAfterLoadAndRead) {
  ASSERT_EQ(bandTable.count, 3) << "the band rules know bands 0, 1 and 2";
  for (const Path& path : kPaths) {
    for (int b = 0; b < 3; ++b) {
      // A device without the firmware flag knows bands 0 and 1 only.
      if (path.read && !path.firmware && b == 2) continue;
      const BandRecord& band = bandTable.rows[static_cast<size_t>(b)];
      for (int choice = 0; choice < 4; ++choice) {
        int32_t step = band.value[static_cast<size_t>(kBandStep0 + (choice > 2 ? 2 : choice))];
        int32_t high = band.value[kBandHigh];
        if (path.with300 && b == 1) {
          // With the 300 switch band 1 is read back from base bytes 85 to
          // 92 only: 136 to 148.8 MHz on its 6.25 kHz steps.
          if (step != 6250) continue;
          high = 148793750;
        }
        int32_t low = band.value[kBandLow];
        int32_t mid = (low + high) / 2 / step * step;
        for (int32_t f : {low, low + step, mid, high - step, high}) {
          SCOPED_TRACE(std::string(path.name) + ", band " + std::to_string(b) + ", step choice " +
                       std::to_string(choice) + ", " + std::to_string(f) + " Hz");
          RoundTrip(path, b, choice, f);
        }
      }
    }
  }
}

// A write packs only what a read of the device gives back: a frequency
// whose base byte the read rule takes for another band is refused, with
// the image unchanged.
TEST_F(ShippedBandsTest, AWriteThatWouldReadBackAsAnotherBandIsRefused) {
  struct Case {
    const char* name;
    bool firmware, with300;
    int band;
    int32_t f;
    uint16_t result;
  } cases[] = {
      {"300: band 1 below 148.8 MHz", true, true, 1, 148793750, kPackOk},
      {"300: band 1 from 148.8 MHz", true, true, 1, 148800000, kPackReadsAsOtherBand},
      {"300: band 1 at its top", true, true, 1, 174000000, kPackReadsAsOtherBand},
      {"300: band 2", true, true, 2, 440000000, kPackOk},
      {"no 300: band 1 at its top", true, false, 1, 174000000, kPackOk},
      {"firmware flag clear: band 1", false, false, 1, 156000000, kPackOk},
      {"firmware flag clear: band 2, beyond unit 256", false, false, 2, 440000000, kPackAboveRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imageState = ImageState{};
    ResetBandState();
    firmwareFlag = c.firmware;
    mode300 = c.with300;
    NewImage();
    SelectBand(c.band);
    imageState.frequencies[0] = FrequencyPair{{c.f, c.f}};
    auto before = imageState.image;
    EXPECT_EQ(PackForDevice(), c.result);
    if (c.result != kPackOk) {
      EXPECT_EQ(imageState.image, before);
      continue;
    }
    imageState.frequencies[0] = FrequencyPair{{0, 0}};
    BandAfterRead();
    EXPECT_EQ(bandState.currentBand, c.band);
    EXPECT_EQ(imageState.frequencies[0].slot[0], c.f);
    EXPECT_EQ(imageState.frequencies[0].slot[1], c.f);
  }
}

TEST_F(ShippedBandsTest, ABandChangeIsNeededOnlyAcrossBands) {
  ASSERT_EQ(bandTable.count, 3);
  for (int b = 0; b < 3; ++b) {
    const BandRecord& band = bandTable.rows[static_cast<size_t>(b)];
    EXPECT_EQ(BandOfFrequency(band.value[kBandLow]), b);
    EXPECT_EQ(BandOfFrequency(band.value[kBandHigh]), b);
    EXPECT_EQ(BandOfFrequency(band.value[kBandLow] - 1), kNoBand);
    EXPECT_EQ(BandOfFrequency(band.value[kBandHigh] + 1), kNoBand);
  }
}

}  // namespace
}  // namespace kaltune
