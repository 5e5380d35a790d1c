/*
 * Checks how channel frequencies become base bytes and 12-bit offsets in the radio image, and how
 * bands, steps and typed frequency texts feed that coding. A typical test sets the step choice,
 * selects a band, fills the frequency table, packs, compares header and channel bytes, then
 * unpacks and expects the same frequencies. All of this runs on shared globals (imageState,
 * bandState, bandTable, mode300, firmwareFlag), so the fixture rebuilds most of that state, and
 * table-driven tests call SetUp again for each row. The step choice has to be set before
 * SelectBand, because selecting a band is what takes the step into force. The later tests start
 * from image bytes instead and check which band and coding are picked from them.
 */
#include "kaltune/data/frequency_coding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kaltune/config/config.h"
#include "kaltune/data/radio_image.h"

namespace kaltune {
namespace {

// Values go in as low edge, high edge, slot-1 offset and the three steps, all in Hz; the order
// must match the columns of BandRecord::value, since the aggregate is filled by position.
BandRecord Band(int32_t low, int32_t high, int32_t offset, int32_t step0, int32_t step1, int32_t step2) {
  return BandRecord{{low, high, offset, step0, step1, step2}};
}

// The three bands the band rules know, shaped like the shipped table; the
// middle one has the 12.5 kHz step and 21.4 MHz offset of the worked
// example of the coding.
const BandRecord kLowBand = Band(66000000, 88000000, 10700000, 20000, 12500, 25000);
// The three steps differ, so a test can tell from the step in force which choice was applied.
const BandRecord kMidBand = Band(136000000, 174000000, 21400000, 12500, 5000, 6250);
// With 5 kHz steps this band yields raw values above 16 bits: 470 MHz is 94000 steps, which the
// range refusals rely on.
const BandRecord kHighBand = Band(400000000, 470000000, 45000000, 6250, 5000, 6250);

// Tests that loop over cases call SetUp themselves between rows, so it must stay callable
// repeatedly without a TearDown in between.
class FrequencyCodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    imageState = ImageState{};
    // The bands have to be in place before NewImage, which puts band 1 in force and takes its step
    // and offset from this table.
    SetBands({kLowBand, kMidBand, kHighBand});
    ResetBandState();
    mode300 = false;
    NewImage();
  }
  void TearDown() override {
    mode300 = false;
    ResetBandState();
    bandTable = BandTable{};
  }

  // Starts from an empty table so that a shorter list leaves no rows of a longer one behind. An
  // empty list gives a table with no bands at all.
  static void SetBands(const std::vector<BandRecord>& bands) {
    bandTable = BandTable{};
    for (size_t i = 0; i < bands.size(); ++i) bandTable.rows[i] = bands[i];
    bandTable.count = static_cast<int>(bands.size());
  }

  // C channels with the given pairs in the frequency table; one set.
  static void SetChannels(const std::vector<FrequencyPair>& pairs) {
    // The count goes into both the image and the working header, so the two copies agree whichever
    // one is read. Table entries past the given pairs keep their old contents.
    imageState.image[kHdrChannelCount] = static_cast<uint8_t>(pairs.size());
    imageState.workHeader[kHdrChannelCount] = static_cast<uint8_t>(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) imageState.frequencies[i] = pairs[i];
  }

  static uint8_t* Channel(int i) { return &imageState.image[static_cast<size_t>(ChannelOffset(i))]; }
  // Joins the low nibble of one byte with the whole next byte: 0xA1 and 0x00 give 0x100. The high
  // nibble is masked off because it belongs to other data. Slot 0 uses bytes 4 and 5, slot 1 bytes
  // 8 and 9.
  static int Offset(int i, int slot) {
    const uint8_t* c = Channel(i);
    return slot == 0 ? (c[4] & 0x0F) << 8 | c[5] : (c[8] & 0x0F) << 8 | c[9];
  }
  // The choice, 0 to 3, sits in the top two bits and the low six are kept: choice 1 over a byte of
  // 0x01 gives 0x41. It does not change the step in force; SelectBand or ApplyStepChoice has to
  // follow.
  static void SetStepChoice(int choice) {
    uint8_t byte6 = static_cast<uint8_t>((imageState.workHeader[kHdrSetCount] & 0x3F) | choice << 6);
    imageState.workHeader[kHdrSetCount] = byte6;
    imageState.image[kHdrSetCount] = byte6;
  }
};

// The worked example: 12.5 kHz step, 21.4 MHz offset; channel 0 at 156 MHz
// in both slots, channel 1 at 156.8 and 156.3 MHz.
struct CodingCase {
  int coding;
  int base0, base1;   // header bytes 21 and 20
  int offsets[2][2];  // [channel][slot]
};

// In slot 0, 156 MHz is raw 12480 = 24 x 512 + 0x0C0, or 48 x 256 + 0x0C0 in coding 1. Slot 1
// first loses the offset: 134.6 MHz is raw 10768 = 21 x 512 + 0x010. Coding 2 moves the bits from
// 6 upward one place left, so 0x30C0 becomes 0x6180 = 48 x 512 + 0x180. Channel 1 counts from the
// same base, hence 0x100 for raw 12544.
const CodingCase kWorkedExample[] = {
    {0, 24, 21, {{0x0C0, 0x010}, {0x100, 0x028}}},
    {1, 48, 42, {{0x0C0, 0x010}, {0x100, 0x028}}},
    {2, 48, 42, {{0x180, 0x010}, {0x200, 0x028}}},
    {3, 24, 21, {{0x0C0, 0x010}, {0x100, 0x028}}},
};

// The codings share one input, so differences in the bytes come from the coding alone.
TEST_F(FrequencyCodingTest, WorkedExampleInEveryCodingAndBack) {
  for (const CodingCase& c : kWorkedExample) {
    SCOPED_TRACE("coding " + std::to_string(c.coding));
    SetUp();
    SelectBand(1);
    SetChannels({{{156000000, 156000000}}, {{156800000, 156300000}}});
    // The high nibbles of bytes 4 and 8 belong to the five-digit codes.
    Channel(0)[4] = 0xA0;
    Channel(0)[8] = 0x50;
    Channel(1)[4] = 0x30;
    ASSERT_EQ(PackFrequencies(c.coding), kPackOk);
    EXPECT_EQ(imageState.image[kHdrBaseSlot0], c.base0);
    EXPECT_EQ(imageState.image[kHdrBaseSlot1], c.base1);
    for (int i = 0; i < 2; ++i) {
      for (int s = 0; s < 2; ++s) EXPECT_EQ(Offset(i, s), c.offsets[i][s]) << "channel " << i << " slot " << s;
    }
    // Packing may write just the low nibble of these bytes; storing a whole byte would destroy
    // code digits.
    EXPECT_EQ(Channel(0)[4] & 0xF0, 0xA0);
    EXPECT_EQ(Channel(0)[8] & 0xF0, 0x50);
    EXPECT_EQ(Channel(1)[4] & 0xF0, 0x30);
    // The working header follows, so a later store does not undo the bases.
    EXPECT_EQ(imageState.workHeader[kHdrBaseSlot0], c.base0);

    // Wiping the table first proves that the values checked below were decoded from the image and
    // not left over from SetChannels.
    imageState.frequencies.fill(FrequencyPair{{0, 0}});
    UnpackFrequencies(c.coding);
    EXPECT_EQ(imageState.frequencies[0].slot[0], 156000000);
    EXPECT_EQ(imageState.frequencies[0].slot[1], 156000000);
    EXPECT_EQ(imageState.frequencies[1].slot[0], 156800000);
    EXPECT_EQ(imageState.frequencies[1].slot[1], 156300000);
  }
}

// With one channel the lowest raw value is its own, so the base is the plain quotient: slot 0
// gives 12801 = 25 x 512 + 1, slot 1 gives 11089 = 21 x 512 + 337.
TEST_F(FrequencyCodingTest, SingleChannelBaseIsRawDivUnitAndOffsetRawModUnit) {
  SelectBand(1);
  SetChannels({{{160012500, 160012500}}});
  ASSERT_EQ(PackFrequencies(0), kPackOk);
  int raw0 = 160012500 / 12500;               // 12801
  int raw1 = (160012500 - 21400000) / 12500;  // 11089
  EXPECT_EQ(imageState.image[kHdrBaseSlot0], raw0 / 512);
  EXPECT_EQ(Offset(0, 0), raw0 % 512);
  EXPECT_EQ(imageState.image[kHdrBaseSlot1], raw1 / 512);
  EXPECT_EQ(Offset(0, 1), raw1 % 512);
}

TEST_F(FrequencyCodingTest, RawValuesAbove17BitsKeepBase255) {
  // 660 MHz on 5 kHz is raw 132000: base 255 (130560), offset 1440.
  SetStepChoice(1);
  // Takes the 5 kHz step chosen just above; selecting the band first would leave 6.25 kHz in
  // force.
  SelectBand(2);
  SetChannels({{{660000000, 660000000}}});
  ASSERT_EQ(PackFrequencies(0), kPackOk);
  EXPECT_EQ(imageState.image[kHdrBaseSlot0], 255);
  EXPECT_EQ(Offset(0, 0), 1440);
  EXPECT_EQ(imageState.image[kHdrBaseSlot1], (660000000 - 45000000) / 5000 / 512);
  UnpackFrequencies(0);
  EXPECT_EQ(imageState.frequencies[0].slot[0], 660000000);
  // Unit 256 stops at base 255 as well: 65536 and above cannot be stored.
  EXPECT_EQ(PackFrequencies(1), kPackAboveRange);
}

// 156006250 Hz is 12480.5 steps and goes up to 12481; one hertz less stays at 12480. In slot 1 the
// rounding happens after the offset is subtracted, which here is a whole number of steps and so
// does not move the halfway point.
TEST_F(FrequencyCodingTest, OffGridFrequencyRoundsToTheNearestStepHalvesUp) {
  SelectBand(1);
  SetChannels({{{156006250, 156006249}}});  // half a step, and just below it
  ASSERT_EQ(PackFrequencies(0), kPackOk);
  UnpackFrequencies(0);
  EXPECT_EQ(imageState.frequencies[0].slot[0], 156012500);
  EXPECT_EQ(imageState.frequencies[0].slot[1], 156000000);
}

// Slot-1 frequencies inside 299..330 MHz are stored with the offset added.
// A band that holds them: 290 to 340 MHz, 10.7 MHz offset, 12.5 kHz step.
TEST_F(FrequencyCodingTest, ShiftedSlot1FrequenciesComeBackUnchanged) {
  SetBands({kLowBand, Band(290000000, 340000000, 10700000, 12500, 12500, 12500), kHighBand});
  SelectBand(1);
  // The first and last values lie one step inside the open range 299 to 330 MHz, so an edge
  // comparison that is off by one step shows up here.
  const int32_t shifted[] = {299012500, 310000000, 329987500};
  for (int coding = 0; coding < 4; ++coding) {
    for (int32_t f : shifted) {
      SCOPED_TRACE(std::to_string(f) + " Hz, coding " + std::to_string(coding));
      SetChannels({{{300000000, f}}});
      ASSERT_EQ(PackFrequencies(coding), kPackOk);
      // The bytes are the ones the offset-added rule gives.
      int64_t raw = (int64_t{f} + 10700000) / 12500;
      // The coding 2 bit move, as packing does it: 310 MHz plus the offset is raw 25656 = 0x6438,
      // which becomes 0xC838. Bit 6 of the result is always 0.
      if (coding == 2) raw = ((raw & 0xFFC0) << 1) | (raw & 0x3F);
      int unit = coding == 1 ? 256 : 512;
      // Base and offset are checked as a sum, because together they must give the stored raw
      // value.
      EXPECT_EQ(imageState.image[kHdrBaseSlot1] * unit + Offset(0, 1), raw);
      imageState.frequencies[0] = FrequencyPair{{0, 0}};
      UnpackFrequencies(coding);
      EXPECT_EQ(imageState.frequencies[0].slot[1], f);
      EXPECT_EQ(imageState.frequencies[0].slot[0], 300000000);
    }
  }
}

// 299 MHz itself is outside the shifted range and is stored as 288.3 MHz. Read as shifted, that
// would mean 277.6 MHz, which is below the band, so the usual reading stands and the value
// survives the round trip.
TEST_F(FrequencyCodingTest, Slot1AtTheEdgesOfTheShiftedRangeIsStoredTheUsualWay) {
  SetBands({kLowBand, Band(290000000, 340000000, 10700000, 12500, 12500, 12500), kHighBand});
  SelectBand(1);
  for (int32_t f : {299000000, 295000000, 290000000}) {
    SCOPED_TRACE(f);
    SetChannels({{{300000000, f}}});
    ASSERT_EQ(PackFrequencies(0), kPackOk);
    EXPECT_EQ(imageState.image[kHdrBaseSlot1] * 512 + Offset(0, 1), (f - 10700000) / 12500);
    UnpackFrequencies(0);
    EXPECT_EQ(imageState.frequencies[0].slot[1], f);
  }
}

TEST_F(FrequencyCodingTest, Slot1ThatWouldReadBackAsAShiftedOneIsRefused) {
  // 335 MHz is stored as 324.3 MHz, the same value as the shifted 313.6;
  // both lie in the band, and the shifted reading wins.
  SetBands({kLowBand, Band(290000000, 340000000, 10700000, 12500, 12500, 12500), kHighBand});
  SelectBand(1);
  // 330 MHz is the upper edge, stored the usual way as 319.3 MHz. That also reads as a shifted
  // 308.6 MHz inside the band, so it is refused just like 335.
  for (int32_t f : {335000000, 330000000}) {
    SCOPED_TRACE(f);
    SetChannels({{{300000000, f}}});
    auto before = imageState.image;
    EXPECT_EQ(PackFrequencies(0), kPackReadsBackOtherwise);
    EXPECT_EQ(imageState.image, before);
  }
  // In the shipped kind of band nothing shifted can be entered, and slot 1
  // keeps the usual bytes even where the two readings would meet.
  SetBands({kLowBand, kMidBand, Band(380000000, 470000000, 45000000, 6250, 5000, 6250)});
  // The ambiguity is settled by the band's limits: 310 MHz is below this band's 380 MHz edge, so
  // 355 MHz can only mean 400.
  SelectBand(2);
  SetChannels({{{400000000, 400000000}}});  // stored as 355 MHz: 310 MHz shifted
  ASSERT_EQ(PackFrequencies(0), kPackOk);
  EXPECT_EQ(imageState.image[kHdrBaseSlot1] * 512 + Offset(0, 1), (400000000 - 45000000) / 6250);
  UnpackFrequencies(0);
  EXPECT_EQ(imageState.frequencies[0].slot[1], 400000000);
}

// Every refusal leaves the image and the working copies as they were.
struct RefusalCase {
  const char* name;
  int band;
  int stepChoice;
  std::vector<FrequencyPair> pairs;
  int coding;
  uint16_t result;
};

// The 16-bit cases use 470 MHz on 5 kHz, raw 94000: in unit 256 the base would be 367, and coding
// 2 has no room above 65535. 6000 Hz is 0.48 of a step and rounds to raw 0. 2147483647 Hz rounds
// up to 429497 steps, or 2147485000 Hz, which no longer fits in an int32_t.
const RefusalCase kRefusals[] = {
    // 136 and 174 MHz on 5 kHz: 7600 steps apart.
    {"SpreadTooWide", 1, 1, {{{136000000, 136000000}}, {{174000000, 136000000}}}, 0, kPackSpreadTooWide},
    // 0xFFF marks a slot that is not set: 4095 steps are one too many.
    {"SpreadOfExactly4095Steps", 1, 0, {{{140800000, 156000000}}, {{140800000 + 4095 * 12500, 156000000}}}, 0,
     kPackSpreadTooWide},
    {"Slot1BelowTheOffset", 1, 0, {{{156000000, 20000000}}}, 0, kPackBelowZero},
    {"BaseAbove255InUnit256", 2, 1, {{{470000000, 470000000}}}, 1, kPackAboveRange},
    {"RawAbove16BitsInCoding2", 2, 1, {{{470000000, 470000000}}}, 2, kPackAboveRange},
    // Both would read back as not set.
    {"BelowHalfAStep", 1, 0, {{{6000, 156000000}}}, 0, kPackReadsBackOtherwise},
    {"RoundsPast32Bits", 2, 1, {{{2147483647, 450000000}}}, 0, kPackReadsBackOtherwise},
    {"NoSuchCoding", 1, 0, {{{156000000, 156000000}}}, 4, kPackBadCoding},
    {"NegativeCoding", 1, 0, {{{156000000, 156000000}}}, -1, kPackBadCoding},
};

// Packing must finish its checks for the whole table before it stores a byte; a failure at the
// second channel may not leave the first one already written.
TEST_F(FrequencyCodingTest, RefusedPackingChangesNothing) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Must come before SelectBand, or the 5 kHz rows would be packed with the band's first step.
    SetStepChoice(c.stepChoice);
    SelectBand(c.band);
    SetChannels(c.pairs);
    for (size_t i = 0; i < c.pairs.size(); ++i) {
      // Recognisable non-zero bytes in the offset fields make a partial write visible even where
      // the new offset would have been zero.
      Channel(static_cast<int>(i))[4] = 0x5A;
      Channel(static_cast<int>(i))[9] = 0x77;
    }
    auto image = imageState.image;
    auto header = imageState.workHeader;
    auto channel = imageState.workChannel;
    EXPECT_EQ(PackFrequencies(c.coding), c.result);
    EXPECT_EQ(imageState.image, image);
    EXPECT_EQ(imageState.workHeader, header);
    EXPECT_EQ(imageState.workChannel, channel);
  }
}

// Offsets count from a multiple of the unit, not from the lowest channel. The full 4094 steps are
// therefore available just when the lowest channel has offset 0; had it offset 192, the highest
// could be 3902 steps above it.
TEST_F(FrequencyCodingTest, LargestSpreadIs4094Steps) {
  SelectBand(1);
  // 140.8 MHz is 22 x 512 steps: its offset is 0.
  SetChannels({{{140800000, 156000000}}, {{140800000 + 4094 * 12500, 156000000}}});
  ASSERT_EQ(PackFrequencies(0), kPackOk);
  EXPECT_EQ(Offset(0, 0), 0);
  EXPECT_EQ(Offset(1, 0), 4094);
  UnpackFrequencies(0);
  EXPECT_EQ(imageState.frequencies[1].slot[0], 140800000 + 4094 * 12500);
}

TEST_F(FrequencyCodingTest, WithoutABandASetFrequencyCannotBePacked) {
  SetBands({});
  // SetUp left band 1's step in force, so the failed selection is needed to bring the step down to
  // 0.
  SelectBand(0);
  SetChannels({{{156000000, 156000000}}});
  auto image = imageState.image;
  EXPECT_EQ(PackFrequencies(0), kPackNoStep);
  EXPECT_EQ(imageState.image, image);
}

// A slot that is not set is 0 Hz in the table and 0xFFF in the image. When no channel has a
// frequency in a slot, that slot's base byte becomes 255.
TEST_F(FrequencyCodingTest, SlotsNotSetPackAsFFFAndComeBackNotSet) {
  SelectBand(1);
  // A new image with nothing entered: every slot unset.
  ASSERT_EQ(PackFrequencies(0), kPackOk);
  EXPECT_EQ(imageState.image[kHdrBaseSlot0], 255);
  EXPECT_EQ(imageState.image[kHdrBaseSlot1], 255);
  EXPECT_EQ(Offset(0, 0), 0xFFF);
  EXPECT_EQ(Offset(0, 1), 0xFFF);
  // Non-zero values here show that unpacking writes the zeros itself.
  imageState.frequencies[0] = FrequencyPair{{1, 1}};
  UnpackFrequencies(0);
  EXPECT_EQ(imageState.frequencies[0].slot[0], 0);
  EXPECT_EQ(imageState.frequencies[0].slot[1], 0);

  // Mixed: the unset slots take no part in the base.
  SetChannels({{{0, 156000000}}, {{156800000, 0}}, {{156000000, 156300000}}});
  ASSERT_EQ(PackFrequencies(0), kPackOk);
  // If the zero in channel 0 counted, the base would drop to 0 and raw 12544 would be too far
  // above it. The lowest set value is in channel 2, so the order of channels does not matter.
  EXPECT_EQ(imageState.image[kHdrBaseSlot0], 24);
  EXPECT_EQ(imageState.image[kHdrBaseSlot1], 21);
  EXPECT_EQ(Offset(0, 0), 0xFFF);
  EXPECT_EQ(Offset(1, 1), 0xFFF);
  imageState.frequencies.fill(FrequencyPair{{7, 7}});
  UnpackFrequencies(0);
  EXPECT_EQ(imageState.frequencies[0].slot[0], 0);
  EXPECT_EQ(imageState.frequencies[0].slot[1], 156000000);
  EXPECT_EQ(imageState.frequencies[1].slot[0], 156800000);
  EXPECT_EQ(imageState.frequencies[1].slot[1], 0);
  EXPECT_EQ(imageState.frequencies[2].slot[1], 156300000);
}

TEST_F(FrequencyCodingTest, NoChannelsGiveBaseBytes255) {
  SelectBand(1);
  SetChannels({});
  ASSERT_EQ(PackFrequencies(1), kPackOk);
  EXPECT_EQ(imageState.image[kHdrBaseSlot0], 255);
  EXPECT_EQ(imageState.image[kHdrBaseSlot1], 255);
}

// A band has three steps but the choice has four values; choice 3 takes the third step, the same
// as choice 2.
TEST_F(FrequencyCodingTest, SelectBandTakesTheStepOfTheStepChoice) {
  const int32_t expected[] = {12500, 5000, 6250, 6250};
  for (int choice = 0; choice < 4; ++choice) {
    SetStepChoice(choice);
    SelectBand(1);
    EXPECT_EQ(bandState.stepInForce, expected[choice]) << choice;
    EXPECT_EQ(bandState.offsetInForce, 21400000);
    EXPECT_EQ(bandState.currentBand, 1);
  }
  // An index outside the table also drops the step to 0, so no step of the previous band stays in
  // use.
  SelectBand(3);  // not in the table
  EXPECT_EQ(bandState.currentBand, kNoBand);
  EXPECT_EQ(bandState.stepInForce, 0);
}

// The band in force supplies step and offset, while the current band says whether one was actually
// picked. Keeping them apart lets a new image have a working step before any band is selected.
TEST_F(FrequencyCodingTest, NewImageHasBand1InForceButNoCurrentBand) {
  EXPECT_EQ(bandState.currentBand, kNoBand);
  EXPECT_EQ(bandState.bandInForce, 1);
  EXPECT_EQ(bandState.stepInForce, 12500);
  EXPECT_EQ(bandState.offsetInForce, 21400000);
}

// ApplyStepChoice refreshes the step without making the band in force the current one. With no
// bands in the table the step becomes 0.
TEST_F(FrequencyCodingTest, StepChoiceWithoutACurrentBandTakesTheBandInForce) {
  SetStepChoice(1);
  ApplyStepChoice();
  EXPECT_EQ(bandState.stepInForce, 5000);
  EXPECT_EQ(bandState.currentBand, kNoBand);
  SetStepChoice(0);
  ApplyStepChoice();
  EXPECT_EQ(bandState.stepInForce, 12500);

  SetBands({});
  SelectBand(0);
  SetStepChoice(1);
  ApplyStepChoice();
  EXPECT_EQ(bandState.stepInForce, 0);
}

// A one-channel image whose slot-0 base byte is b, offset 0.
struct LoadCase {
  int b;
  int band;
};

// The limits are 36 for band 1 and 91 for band 2. The byte alone decides, not the decoded
// frequency: 36 gives (36 x 512 + 3) x 12500 = 230437500 Hz, outside band 1, and the band is kept.
// Loading decodes in unit 512 with no bit move.
TEST_F(FrequencyCodingTest, BandAfterLoadFollowsHeaderByte21) {
  const LoadCase cases[] = {{0, 0}, {35, 0}, {36, 1}, {90, 1}, {91, 2}, {255, 2}};
  for (const LoadCase& c : cases) {
    SCOPED_TRACE("byte 21 = " + std::to_string(c.b));
    SetUp();
    imageState.image[kHdrBaseSlot0] = static_cast<uint8_t>(c.b);
    imageState.image[kHdrBaseSlot1] = 10;
    imageState.image[kHdrFlags19] = 0x5A;  // the whole header comes over
    Channel(0)[5] = 3;
    BandAfterLoad();
    EXPECT_EQ(bandState.currentBand, c.band);
    EXPECT_EQ(imageState.workHeader[kHdrFlags19], 0x5A);
    EXPECT_EQ(imageState.currentChannel, 0);
    int32_t step = bandTable.rows[static_cast<size_t>(c.band)].value[kBandStep0];
    EXPECT_EQ(imageState.frequencies[0].slot[0], (c.b * 512 + 3) * step);
    // Loading ends on channel 0 with its pair in the working copy, so the two must agree.
    EXPECT_EQ(imageState.workPair.slot[0], imageState.frequencies[0].slot[0]);
  }
}

// Byte 91 asks for band 2, which this table lacks, so band 1 and its 12.5 kHz step are used. With
// an empty table no band is current and the slot comes back as 0.
TEST_F(FrequencyCodingTest, BandAfterLoadWithAShortTableTakesItsLastBand) {
  SetBands({kLowBand, kMidBand});
  imageState.image[kHdrBaseSlot0] = 91;
  Channel(0)[5] = 0;
  BandAfterLoad();
  EXPECT_EQ(bandState.currentBand, 1);
  EXPECT_EQ(imageState.frequencies[0].slot[0], 91 * 512 * 12500);

  SetBands({});
  BandAfterLoad();
  EXPECT_EQ(bandState.currentBand, kNoBand);
  EXPECT_EQ(imageState.frequencies[0].slot[0], 0);
}

// The coding has to be settled before the band is cut down to the table. DeviceCoding asked
// afterwards would see band 1 with the firmware flag and give 2, which turns raw 0xFA40 into
// 0x7D00 instead of keeping it.
TEST_F(FrequencyCodingTest, ReadWithAShortTableKeepsTheCodingOfTheRulesBand) {
  // Base byte 125 names band 2, coded plain in unit 512; the table stops
  // at band 1, whose step then decodes it.
  SetBands({kLowBand, kMidBand});
  firmwareFlag = true;
  imageState.image[kHdrBaseSlot0] = 125;
  Channel(0)[5] = 0x40;  // bit 6: coding 2 would drop it
  BandAfterRead();
  EXPECT_EQ(bandState.currentBand, 1);
  EXPECT_EQ(imageState.frequencies[0].slot[0], (125 * 512 + 0x40) * 12500);
}

// Byte 21 is 255 when nothing is stored, which by the load rule points to band 2. That band
// supplies the step, but the current band stays unset.
TEST_F(FrequencyCodingTest, AnImageWithoutFrequenciesLeavesNoCurrentBand) {
  // A new image saved and loaded again: nothing was entered, so the first
  // frequency entered afterwards picks its band without a question.
  ASSERT_EQ(PackFrequencies(0), kPackOk);
  BandAfterLoad();
  EXPECT_EQ(bandState.currentBand, kNoBand);
  EXPECT_EQ(bandState.bandInForce, 2);  // byte 21 is 255
  EXPECT_EQ(imageState.frequencies[0].slot[0], 0);
}

// The first fields are the state before the read, with b as header byte 21; band and coding are
// what must come out.
struct ReadCase {
  const char* name;
  bool firmware, with300;
  int b, stepChoice;
  int band, coding;
};

// Without the firmware flag the split is at 40 and band 2 is not reached, even at 200. With it,
// band 2 starts at 114, or at 151 for step choice 1. With mode300 as well, 27 is still band 0, 85
// to 92 are band 1, and 93 is band 2 even with step choice 1. Coding is 1 without firmware,
// otherwise 2 for bands 0 and 1 and 3 for band 2.
const ReadCase kReads[] = {
    {"PlainDeviceLow", false, false, 39, 0, 0, 1},
    {"PlainDevice40", false, false, 40, 0, 1, 1},
    {"PlainDeviceHighStaysBand1", false, false, 200, 0, 1, 1},
    {"Firmware39", true, false, 39, 0, 0, 2},
    {"Firmware40", true, false, 40, 0, 1, 2},
    {"Firmware113", true, false, 113, 0, 1, 2},
    {"Firmware114", true, false, 114, 0, 2, 3},
    {"Firmware114Step1", true, false, 114, 1, 1, 2},
    {"Firmware114Step2", true, false, 114, 2, 2, 3},
    {"Firmware150Step1", true, false, 150, 1, 1, 2},
    {"Firmware151Step1", true, false, 151, 1, 2, 3},
    {"With300At27", true, true, 27, 0, 0, 2},
    {"With300At85", true, true, 85, 0, 1, 2},
    {"With300At92", true, true, 92, 0, 1, 2},
    {"With300At93", true, true, 93, 1, 2, 3},
    // Between the two bands of the 300 rule the plain rule decides.
    {"With300GapAt28", true, true, 28, 0, 0, 2},
    {"With300GapAt39", true, true, 39, 0, 0, 2},
    {"With300GapAt40", true, true, 40, 0, 1, 2},
    {"With300GapAt84", true, true, 84, 0, 1, 2},
    {"With300WithoutFirmwareIsThePlainRule", false, true, 100, 0, 1, 1},
};

// The expected frequency is rebuilt here from the bytes, so a wrong unit, step or bit move fails
// even if the band is right.
TEST_F(FrequencyCodingTest, BandAfterReadChoosesBandAndCoding) {
  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(c.name);
    SetUp();
    firmwareFlag = c.firmware;
    mode300 = c.with300;
    // The image as read: step choice in byte 6, base byte b, offset 0x123.
    imageState.image[kHdrSetCount] = static_cast<uint8_t>(1 | c.stepChoice << 6);
    imageState.workHeader[kHdrSetCount] = 1;  // the read brings byte 6 over
    imageState.image[kHdrBaseSlot0] = static_cast<uint8_t>(c.b);
    Channel(0)[4] = 0x01;
    Channel(0)[5] = 0x23;
    BandAfterRead();
    EXPECT_EQ(bandState.currentBand, c.band);
    EXPECT_EQ(DeviceCoding(), c.coding);
    const BandRecord& band = bandTable.rows[static_cast<size_t>(c.band)];
    // Step choice 3 shares the last of the three step columns.
    int stepColumn = kBandStep0 + (c.stepChoice > 2 ? 2 : c.stepChoice);
    int64_t raw = int64_t{c.b} * (c.coding == 1 ? 256 : 512) + 0x123;
    // Undoes the coding 2 move: base 39 with offset 0x123 is 0x4F23, whose upper bits go back down
    // one place to give 0x27A3, or 10147 steps.
    if (c.coding == 2) raw = (raw & 0x3F) | ((raw >> 1) & 0xFFC0);
    EXPECT_EQ(imageState.frequencies[0].slot[0], raw * band.value[static_cast<size_t>(stepColumn)]);
  }
}

// The decoded 130.4 MHz lies below band 1's 136 MHz edge, yet band 1 stays selected: the byte
// chooses the band and the frequency is not checked against it.
TEST_F(FrequencyCodingTest, ReadFromAPlainDeviceWithByte21At40SelectsBand1AndCoding1) {
  // 156 MHz on 12.5 kHz in unit 256: base 48, offset 192; read back.
  imageState.image[kHdrBaseSlot0] = 40;
  Channel(0)[5] = 0xC0;
  BandAfterRead();
  EXPECT_EQ(bandState.currentBand, 1);
  EXPECT_EQ(DeviceCoding(), 1);
  EXPECT_EQ(imageState.frequencies[0].slot[0], (40 * 256 + 0xC0) * 12500);
}

// Without the firmware flag the band makes no difference. With it, only band 2 gives coding 3;
// having no band counts like the lower two.
TEST_F(FrequencyCodingTest, DeviceCodingFollowsFirmwareFlagAndBand) {
  struct {
    bool firmware;
    int band;
    int coding;
  } cases[] = {{false, 2, 1}, {false, kNoBand, 1}, {true, kNoBand, 2}, {true, 0, 2}, {true, 1, 2}, {true, 2, 3}};
  for (const auto& c : cases) {
    firmwareFlag = c.firmware;
    SelectBand(c.band);
    EXPECT_EQ(DeviceCoding(), c.coding) << c.firmware << " " << c.band;
  }
}

// Five decimals, rounded half up and padded on the left. When rounding reaches 1000 MHz one
// decimal is given up to keep nine columns, so 999999995 Hz prints as 1000.0000.
TEST_F(FrequencyCodingTest, FrequencyTextIsNineColumnsOfMegahertz) {
  struct {
    int32_t f;
    const char* text;
  } cases[] = {
      {156000000, "156.00000"}, {66500000, " 66.50000"}, {156012345, "156.01235"},
      {156012344, "156.01234"}, {5, "  0.00001"},        {999999994, "999.99999"},
      {999999995, "1000.0000"}, {1234567890, "1234.5679"},
  };
  for (const auto& c : cases) EXPECT_EQ(FrequencyText(c.f), c.text) << c.f;
}

struct TextCase {
  const char* text;
  int current;  // current band before
  FrequencyReading reading;
  int32_t f;
  int band;
};

// The text is rounded to whole hertz before the band limits are tested, and both limits belong to
// the band: 174.0000004 is 174000000 and passes, 174.0000005 is one hertz too high. Blanks around
// a number are ignored, but not inside it. With no current band a matching band is accepted at
// once; otherwise a different one is reported as a change needed.
const TextCase kTexts[] = {
    {"156", kNoBand, FrequencyReading::accepted, 156000000, 1},
    {"156", 1, FrequencyReading::accepted, 156000000, 1},
    {"156.0125", 1, FrequencyReading::accepted, 156012500, 1},
    {"156.00000049", 1, FrequencyReading::accepted, 156000000, 1},
    {"156.0000005", 1, FrequencyReading::accepted, 156000001, 1},
    {"136", 1, FrequencyReading::accepted, 136000000, 1},
    {"174.", 1, FrequencyReading::accepted, 174000000, 1},
    {"80", 1, FrequencyReading::bandChangeNeeded, 80000000, 0},
    {"450", kNoBand, FrequencyReading::accepted, 450000000, 2},
    {"", 1, FrequencyReading::cleared, 0, kNoBand},
    {"   ", 1, FrequencyReading::cleared, 0, kNoBand},
    {" 80.00000", 0, FrequencyReading::accepted, 80000000, 0},
    {"8 0", 0, FrequencyReading::offBand, 0, kNoBand},
    {"100", 1, FrequencyReading::offBand, 0, kNoBand},
    {"174.0000004", 1, FrequencyReading::accepted, 174000000, 1},
    {"174.0000005", 1, FrequencyReading::offBand, 0, kNoBand},
    {"1.2.3", 1, FrequencyReading::offBand, 0, kNoBand},
    {".", 1, FrequencyReading::offBand, 0, kNoBand},
    {"99999999999", 1, FrequencyReading::offBand, 0, kNoBand},
};

TEST_F(FrequencyCodingTest, ReadingAFrequencyText) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.text);
    SelectBand(c.current);
    // The odd starting values reveal an output that was not written. For offBand the frequency is
    // left unchecked, so callers should not use it, but the band must still become kNoBand.
    int32_t f = -7;
    int band = -7;
    EXPECT_EQ(ReadFrequencyText(c.text, &f, &band), c.reading);
    if (c.reading != FrequencyReading::offBand) {
      EXPECT_EQ(f, c.f);
    }
    EXPECT_EQ(band, c.band);
    EXPECT_EQ(bandState.currentBand, c.current) << "reading changes nothing";
  }
}

// Table frequencies all go, because they were entered for the old band and step. Working slots are
// judged one by one against the new band's limits.
TEST_F(FrequencyCodingTest, ChangingTheBandClearsTheTableAndAStrayWorkingSlot) {
  SelectBand(1);
  SetChannels({{{156000000, 156000000}}, {{160000000, 150000000}}});
  imageState.workPair = FrequencyPair{{156000000, 80000000}};
  imageState.workHeader[kHdrFlags19] = 0xFF;
  ChangeBand(0);
  EXPECT_EQ(bandState.currentBand, 0);
  EXPECT_EQ(bandState.stepInForce, 20000);
  EXPECT_EQ(imageState.frequencies[1].slot[0], 0);
  EXPECT_EQ(imageState.frequencies[0].slot[1], 0);
  EXPECT_EQ(imageState.workHeader[kHdrFlags19], 0);
  EXPECT_EQ(imageState.workPair.slot[0], 0) << "156 MHz is outside band 0";
  EXPECT_EQ(imageState.workPair.slot[1], 80000000) << "80 MHz lies in band 0 and stays";
}

}  // namespace
}  // namespace kaltune
