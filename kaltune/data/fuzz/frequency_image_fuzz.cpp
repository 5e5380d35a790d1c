// Fuzzes the choice of band and the decoding of frequencies after a file
// load or a device read (BandAfterLoad, BandAfterRead, UnpackFrequencies)
// over arbitrary image bytes and band tables, then packs the result
// again. Run through scripts/fuzz (seeds in corpus/frequency_image_fuzz).
//
// Input: byte 0 flags (bit 0 firmware flag, bit 1 the 300 switch, bit 2 a
// device read instead of a file load, bit 3 a band table from the input);
// with bit 3, byte 1 the row count (mod 9) and 24 bytes a row (six 32-bit
// little-endian values); the rest is the image from byte 0.
//
// What must hold whatever the bytes: the current band is none or a row of
// the table; no frequency is negative; a packing either succeeds and the
// frequencies unpack to themselves again, or fails and leaves the image
// exactly as it was; after a device read, a packing for a write either
// succeeds and a read of what it wrote gives the frequencies back, or
// fails and leaves the image as it was. The frequencies come back exactly
// when the band's offset is a whole number of steps, else each within
// half a step.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kaltune/config/config.h"
#include "kaltune/data/band_table.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"

namespace {

using namespace kaltune;

// A broken property names itself before the fuzzer takes the crash.
#define CHECK(ok)                                            \
  do {                                                       \
    if (!(ok)) {                                             \
      fprintf(stderr, "property broken: %s\n", #ok);        \
      abort();                                               \
    }                                                        \
  } while (0)

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

void StandardBands() {
  bandTable = BandTable{};
  bandTable.rows[0] = BandRecord{{66000000, 88000000, 10700000, 20000, 12500, 25000}};
  bandTable.rows[1] = BandRecord{{136000000, 174000000, 21400000, 6250, 5000, 6250}};
  bandTable.rows[2] = BandRecord{{400000000, 470000000, 45000000, 6250, 5000, 6250}};
  bandTable.count = 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t flags = data[0];
  size_t at = 1;
  if (flags & 8) {
    if (size < 2) return 0;
    bandTable = BandTable{};
    int rows = data[1] % (kBandRows + 1);
    at = 2;
    for (int r = 0; r < rows && at + 24 <= size; ++r, at += 24) {
      for (int c = 0; c < kBandColumns; ++c) bandTable.rows[r].value[c] = Le32(data + at + 4 * c);
      bandTable.count = r + 1;
    }
  } else {
    StandardBands();
  }

  imageState = ImageState{};
  ResetBandState();
  NewImage();
  imageState.image.fill(0);
  size_t imageBytes = size - at < imageState.image.size() ? size - at : imageState.image.size();
  memcpy(imageState.image.data(), data + at, imageBytes);
  firmwareFlag = (flags & 1) != 0;
  mode300 = (flags & 2) != 0;

  int coding = kCodingFile;
  if (flags & 4) {
    BandAfterRead();
    coding = DeviceCoding();
  } else {
    BandAfterLoad();
  }
  CHECK(bandState.currentBand >= kNoBand && bandState.currentBand < bandTable.count);
  int channels = ChannelCount();
  for (int i = 0; i < channels; ++i) {
    CHECK(imageState.frequencies[i].slot[0] >= 0);
    CHECK(imageState.frequencies[i].slot[1] >= 0);
  }

  auto decoded = imageState.frequencies;
  auto image = imageState.image;
  int64_t step = bandState.stepInForce;
  bool aligned = step > 0 && bandState.offsetInForce % step == 0;
  if (PackFrequencies(coding) == kPackOk) {
    UnpackFrequencies(coding);
    for (int i = 0; i < channels; ++i) {
      for (int s = 0; s < 2; ++s) {
        int64_t before = decoded[i].slot[s];
        int64_t after = imageState.frequencies[i].slot[s];
        if (aligned || before == 0) {
          CHECK(after == before);
        } else {
          CHECK(after != 0 && 2 * (after > before ? after - before : before - after) <= step);
        }
      }
    }
  } else {
    CHECK(imageState.image == image);
  }

  // A write packs for the device only what a read of it gives back.
  if (flags & 4) {
    imageState.image = image;
    imageState.frequencies = decoded;
    if (PackForDevice() == kPackOk) {
      BandAfterRead();
      for (int i = 0; i < channels; ++i) {
        for (int s = 0; s < 2; ++s) {
          int64_t before = decoded[i].slot[s];
          int64_t after = imageState.frequencies[i].slot[s];
          if (aligned || before == 0) CHECK(after == before);
          else CHECK(after != 0 && 2 * (after > before ? after - before : before - after) <= step);
        }
      }
    } else {
      CHECK(imageState.image == image);
    }
  }
  return 0;  // libFuzzer reserves every other value
}
