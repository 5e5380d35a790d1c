// The band rows of KALTUNE.MSG against the rules that pick a band again
// after a file load or a device read: a frequency of a band, packed with
// any of the band's steps in the coding used, must come back as that band
// and as the same frequency. The packing is written out here from the
// coding rules, independently of the program's own frequency code.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kaltune/messages/messages.h"
#include "kaltune/messages/tests/shipped_messages.h"
#include "pc/testing/headless_harness.h"

namespace {

struct Band {
  int64_t low, high, offset, step[3];
};

// Six decimal fields separated by ";"; a bad or missing field reads 0.
Band ParseRow(std::string_view text) {
  int64_t v[6] = {};
  size_t p = 0;
  for (int i = 0; i < 6 && p <= text.size(); ++i) {
    size_t end = std::min(text.find(';', p), text.size());
    std::string field(text.substr(p, end - p));
    char* stop = nullptr;
    long long n = strtoll(field.c_str(), &stop, 10);
    v[i] = field.empty() || *stop ? 0 : n;
    p = end + 1;
  }
  return Band{v[0], v[1], v[2], {v[3], v[4], v[5]}};
}

int StepIndex(int choice) { return choice >= 2 ? 2 : choice; }

int64_t RoundDiv(int64_t a, int64_t b) { return (a + b / 2) / b; }

// Raw value of slot 0 or 1 in a coding (1: unit 256; 2: a zero bit at 6).
int64_t Raw(int64_t f, int slot, const Band& band, int64_t step, int coding) {
  if (slot == 1) f = (f > 299000000 && f < 330000000) ? f + band.offset : f - band.offset;
  int64_t raw = RoundDiv(f, step);
  if (coding == 2) raw = ((raw & 0xFFC0) << 1) | (raw & 0x3F);
  return raw;
}

struct Packed {
  int base;      // header byte of the slot
  int64_t back;  // frequency unpacked again
};

// One channel packed and unpacked again with the same band and step.
Packed PackOne(int64_t f, int slot, const Band& band, int64_t step, int coding) {
  int64_t unit = coding == 1 ? 256 : 512;
  int64_t raw = Raw(f, slot, band, step, coding);
  int64_t base = raw / unit;
  int64_t offset = raw - base * unit;  // 12 bits in the channel record
  int64_t back = (base & 0xFF) * unit + (offset & 0xFFF);
  if (coding == 2) back = (back & 0x3F) | ((back >> 1) & 0xFFC0);
  int64_t freq = back * step + (slot == 1 ? band.offset : 0);
  return Packed{int(base & 0xFF), raw < 0 || base > 255 ? -1 : freq};
}

int BandAfterLoad(int b) { return b > 90 ? 2 : b > 35 ? 1 : 0; }

// -1: the rule gives no band.
int BandAfterRead(int b, bool firmware, bool mode300, int choice) {
  if (!firmware) return b < 40 ? 0 : 1;
  if (!mode300) {
    if (b > 150 || (b > 113 && choice != 1)) return 2;
    return b < 40 ? 0 : 1;
  }
  if (b > 92) return 2;
  if (b < 28) return 0;
  if (b > 84 && b < 93) return 1;
  return -1;
}

struct Path {
  const char* name;
  bool file, firmware, mode300;
};

class BandRowsTest : public kaltune::ShippedMessagesTest {
 protected:
  void SetUp() override {
    ShippedMessagesTest::SetUp();
    if (HasFatalFailure()) return;
    for (int n = 350; n < 358 && MessageText(n).size() >= 3; ++n) bands_.push_back(ParseRow(MessageText(n)));
  }

  // Frequencies of a band on a step: both ends, their neighbours, the middle.
  static std::vector<int64_t> Samples(const Band& band, int64_t step, int64_t high) {
    int64_t mid = (band.low + high) / 2 / step * step;
    return {band.low, band.low + step, mid, high - step, high};
  }

  void Check(const Path& path, int bandIndex, int choice, int64_t high) {
    const Band& band = bands_[size_t(bandIndex)];
    int64_t step = band.step[StepIndex(choice)];
    int coding = path.file ? 0 : !path.firmware ? 1 : bandIndex >= 2 ? 3 : 2;
    for (int64_t f : Samples(band, step, high)) {
      SCOPED_TRACE(std::string(path.name) + ": band " + std::to_string(bandIndex) + ", step choice " +
                   std::to_string(choice) + ", " + std::to_string(f) + " Hz, coding " + std::to_string(coding));
      ASSERT_EQ(f % step, 0) << "the band's limits lie on its steps";
      Packed slot0 = PackOne(f, 0, band, step, coding);
      int found = path.file ? BandAfterLoad(slot0.base) : BandAfterRead(slot0.base, path.firmware, path.mode300, choice);
      EXPECT_EQ(found, bandIndex) << "base byte " << slot0.base;
      EXPECT_EQ(slot0.back, f);
      EXPECT_EQ(PackOne(f, 1, band, step, coding).back, f) << "slot 1 with the band's offset";
    }
  }

  std::vector<Band> bands_;
};

TEST_F(BandRowsTest, RowsAreConsistent) {
  ASSERT_EQ(bands_.size(), 3u) << "the band rules know bands 0, 1 and 2";
  for (size_t i = 0; i < bands_.size(); ++i) {
    const Band& b = bands_[i];
    EXPECT_LT(b.low, b.high) << i;
    for (int64_t s : b.step) EXPECT_GT(s, 0) << i;
    if (i > 0) {
      EXPECT_GT(b.low, bands_[i - 1].high) << "bands do not overlap";
    }
  }
}

TEST_F(BandRowsTest, EveryBandIsRecognisedAgainAfterLoadAndRead) {
  ASSERT_EQ(bands_.size(), 3u);
  const Path paths[] = {
      {"file load", true, false, false},
      {"device read, firmware flag clear", false, false, false},
      {"device read, firmware flag set", false, true, false},
      {"device read, firmware flag set, 300", false, true, true},
  };
  for (const Path& path : paths) {
    for (int band = 0; band < 3; ++band) {
      // A device without the firmware flag knows bands 0 and 1 only.
      if (!path.file && !path.firmware && band == 2) continue;
      for (int choice = 0; choice < 4; ++choice) {
        int64_t high = bands_[size_t(band)].high;
        if (path.mode300 && band == 1) {
          // With the 300 switch the read rule keeps band 1 to base bytes 85
          // to 92 (136 to 148.8 MHz on the 6.25 kHz step); the 5 kHz step
          // falls outside it.
          int64_t step = bands_[1].step[StepIndex(choice)];
          if (step != 6250) continue;
          high = 148793750;
        }
        Check(path, band, choice, high);
      }
    }
  }
}

}  // namespace
