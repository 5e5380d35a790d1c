// The frequency plan and the synthesiser words, both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/common/settings.h"

using namespace persprog;

namespace {

// The conversions read the global frequencyPlan, so this has to run before any of them. The plan
// and the settings behind it stay in force until the next call, also across tests.
void UsePlan(char type, char spacing) {
  radioType = type;
  spacingCode = spacing;
  SetFrequencyPlan();
}

TEST(FrequencyPlanTest, EveryTypeAndSpacing) {
  struct Case {
    char type, spacing;
    double low, high;
    int prescaler;
    double step;
    bool highSide;
  };
  // Spacing '2' gives the 5 kHz step, or 10 kHz on type '0', which is also the one type with the
  // receive oscillator above the channel. The prescaler is 128 for the 390-520 MHz types and 64
  // for the others.
  const Case cases[] = {
      {'0', '1', 66, 88, 64, 12500, true},   {'0', '2', 66, 88, 64, 10000, true},
      {'0', '3', 66, 88, 64, 12500, true},   {'1', '1', 132, 174, 64, 6250, false},
      {'1', '2', 132, 174, 64, 5000, false}, {'1', '3', 132, 174, 64, 6250, false},
      {'2', '1', 390, 520, 128, 6250, false}, {'2', '2', 390, 520, 128, 5000, false},
      {'2', '3', 390, 520, 128, 6250, false}, {'3', '1', 132, 174, 64, 6250, false},
      {'3', '2', 132, 174, 64, 5000, false}, {'3', '3', 132, 174, 64, 5000, false},  // the odd cell
      {'4', '1', 390, 520, 128, 6250, false}, {'4', '2', 390, 520, 128, 5000, false},
      {'4', '3', 390, 520, 128, 6250, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.type + " spacing " + c.spacing);
    UsePlan(c.type, c.spacing);
    EXPECT_EQ(frequencyPlan.bandLow, c.low);
    EXPECT_EQ(frequencyPlan.bandHigh, c.high);
    EXPECT_EQ(frequencyPlan.prescaler, c.prescaler);
    EXPECT_EQ(frequencyPlan.refStep, c.step);
    EXPECT_EQ(frequencyPlan.highSideIF, c.highSide);
  }
}

// Setting the plan also changes swVersion and extendedOptions: type '2' loses the software version
// and keeps the extended options, type '4' the other way round. Code that sets these globals must
// expect SetFrequencyPlan to clear them.
TEST(FrequencyPlanTest, FamilySettingsThatCannotApplyAreSwitchedOff) {
  swVersion = 'B';
  extendedOptions = true;
  UsePlan('2', '1');
  EXPECT_EQ(swVersion, 0);
  EXPECT_TRUE(extendedOptions);

  swVersion = 'A';
  UsePlan('4', '1');
  EXPECT_EQ(swVersion, 'A');
  EXPECT_FALSE(extendedOptions);
  // These are globals, so the version is put back to 0 for the tests that follow.
  swVersion = 0;
}

// Unknown codes fall back to the 132 MHz band and the 6.25 kHz step, so the conversions do not
// divide by a step of zero.
TEST(FrequencyPlanTest, AnImpossibleTypeOrSpacingStillGivesAUsablePlan) {
  UsePlan('9', '0');
  EXPECT_EQ(frequencyPlan.bandLow, 132);
  EXPECT_EQ(frequencyPlan.refStep, 6250);
}

// The worked examples, forwards and back.
TEST(SynthWordTest, WorkedExamplesBothWays) {
  struct Case {
    char type, spacing;
    bool receive;
    double mhz;
    double synthHz;
    uint16_t word;
    uint8_t lo, hi;
    bool bit9;
  };
  // First row: 70 MHz plus 21.4 MHz is 91.4 MHz, or 7312 steps of 12.5 kHz. Divided by 64 that is
  // N 114 and A 16, and 114 * 128 + 16 = 0x3910. Bit 9 is not a matter of band: type '3'
  // transmitting on 170 MHz with a 5 kHz step has N 531 and needs it too.
  const Case cases[] = {
      {'0', '3', true, 70.0, 91400000, 0x3910, 0x10, 0x39, false},
      {'0', '3', false, 70.0, 70000000, 0x2BA0, 0xA0, 0x2B, false},
      {'1', '3', true, 150.0, 128600000, 0xA0A0, 0xA0, 0xA0, false},
      {'1', '3', false, 155.0, 155000000, 0xC1A0, 0xA0, 0xC1, false},
      {'2', '1', true, 450.0, 428600000, 0x0BE0, 0xE0, 0x0B, true},
      {'2', '1', false, 460.0, 460000000, 0x1F80, 0x80, 0x1F, true},
      {'3', '2', true, 170.0, 148600000, 0xE818, 0x18, 0xE8, false},
      {'3', '2', false, 170.0, 170000000, 0x0990, 0x90, 0x09, true},
      {'4', '3', true, 440.0125, 418612500, 0x05A2, 0xA2, 0x05, true},
      {'0', '3', true, 88.0, 109400000, 0x4430, 0x30, 0x44, false},  // N 136, A 48
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.type + (c.receive ? " RX " : " TX ") + std::to_string(c.mhz));
    UsePlan(c.type, c.spacing);
    double synth = c.receive ? RxSynthFrequency(c.mhz) : TxSynthFrequency(c.mhz);
    EXPECT_DOUBLE_EQ(synth, c.synthHz);
    // A new record for each case, because the conversion sets bit 7 of the option byte but does
    // not clear it. The receive fields serve the transmit cases as well.
    ChannelRecord record;
    record.SetRxWord(FreqToSynthWord(synth, record.bytes[kRecRxOpt]));
    EXPECT_EQ(record.RxWord(), c.word);
    EXPECT_EQ(record.bytes[kRecRxLo], c.lo);
    EXPECT_EQ(record.bytes[kRecRxHi], c.hi);
    EXPECT_EQ(record.bytes[kRecRxOpt], c.bit9 ? 0x80 : 0x00);
    // The way back needs the option byte too, since the 16-bit word has lost bit 9 of N.
    EXPECT_DOUBLE_EQ(SynthWordToFreq(c.word, record.bytes[kRecRxOpt]), c.synthHz);
  }
}

TEST(SynthWordTest, OnlyBit7OfTheOptionByteIsEverSet) {
  UsePlan('2', '1');
  uint8_t option = 0x29;  // a tone code already there stays
  FreqToSynthWord(428600000, option);
  EXPECT_EQ(option, 0xA9);
  // 128.6 MHz gives N 321, which does not need bit 9, yet the old bit stays. A caller reusing an
  // option byte has to clear it first, or the word reads back as a different frequency.
  option = 0x80;
  UsePlan('1', '3');
  FreqToSynthWord(128600000, option);
  EXPECT_EQ(option, 0x80);  // never cleared
}

// Zero must not be shifted by the 21.4 MHz intermediate frequency. Type '0' would otherwise get
// the valid-looking N 26, A 48, and type '1' a negative frequency.
TEST(SynthWordTest, ClearedReceiveFrequencyGivesWordZero) {
  for (char type : {'0', '1'}) {
    UsePlan(type, '3');
    uint8_t option = 0;
    EXPECT_EQ(FreqToSynthWord(RxSynthFrequency(0), option), 0);
    EXPECT_EQ(option, 0);
  }
}

TEST(SynthWordTest, TopOfTheUhfBandNeedsAllTenBits) {
  // 520 MHz is 104000 steps, N 812 and A 64. The word keeps 300 * 128 + 64 and the option bit
  // stands for the missing 512.
  UsePlan('2', '2');  // 5 kHz step, P = 128: N = 812 at 520 MHz
  uint8_t option = 0;
  uint16_t word = FreqToSynthWord(520000000, option);
  EXPECT_EQ(option, 0x80);
  EXPECT_EQ(SynthWordToFreq(word, option), 520000000);
}

// Around N = 512, where bit 9 of the N count starts: transmit 409.6 to
// 410.4 MHz (receive 431.0 to 431.8 MHz) on the UHF types at 6.25 kHz.
TEST(SynthWordTest, BitNineStartsAtNCount512) {
  struct Case {
    char type, spacing;
    bool receive;
    double mhz;
    uint16_t word;
    bool bit9;
  };
  // At 409.6 MHz there are exactly 65536 steps, so the word wraps to 0 and the frequency lives in
  // the option bit alone. A word of 0 therefore means a cleared channel only when that bit is
  // clear too.
  const Case cases[] = {
      {'2', '1', false, 409.593750, 0xFFFF, false},  // N 511, A 127
      {'2', '1', false, 409.600000, 0x0000, true},   // N 512, A 0
      {'2', '1', false, 410.393750, 0x007F, true},   // N 512, A 127
      {'2', '1', false, 410.400000, 0x0080, true},   // N 513, A 0
      {'4', '3', true, 430.993750, 0xFFFF, false},
      {'4', '3', true, 431.000000, 0x0000, true},
      {'4', '1', true, 431.793750, 0x007F, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.type + (c.receive ? " RX " : " TX ") + std::to_string(c.mhz));
    UsePlan(c.type, c.spacing);
    uint8_t option = 0;
    uint16_t word = FreqToSynthWord(c.receive ? RxSynthFrequency(c.mhz) : TxSynthFrequency(c.mhz), option);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(option, c.bit9 ? 0x80 : 0x00);
  }
}

// Every frequency on the grid of every radio type and spacing, receive
// and transmit, against the word worked out in whole numbers of hertz.
// The channel frequency reaches the conversion as the frequency entry
// makes it: the typed digits divided by a power of ten.
TEST(SynthWordTest, EveryGridFrequencyAgainstWholeNumbers) {
  struct Plan {
    char type, spacing;
    int64_t lowHz, highHz;
    int64_t prescaler;
    int64_t stepHz;
    bool highSide;
  };
  const Plan plans[] = {
      {'0', '1', 66000000, 88000000, 64, 12500, true},    {'0', '2', 66000000, 88000000, 64, 10000, true},
      {'0', '3', 66000000, 88000000, 64, 12500, true},    {'1', '1', 132000000, 174000000, 64, 6250, false},
      {'1', '2', 132000000, 174000000, 64, 5000, false},  {'1', '3', 132000000, 174000000, 64, 6250, false},
      {'2', '1', 390000000, 520000000, 128, 6250, false}, {'2', '2', 390000000, 520000000, 128, 5000, false},
      {'2', '3', 390000000, 520000000, 128, 6250, false}, {'3', '1', 132000000, 174000000, 64, 6250, false},
      {'3', '2', 132000000, 174000000, 64, 5000, false},  {'3', '3', 132000000, 174000000, 64, 5000, false},
      {'4', '1', 390000000, 520000000, 128, 6250, false}, {'4', '2', 390000000, 520000000, 128, 5000, false},
      {'4', '3', 390000000, 520000000, 128, 6250, false},
  };
  constexpr int64_t kIfHz = 21400000;
  for (const Plan& plan : plans) {
    UsePlan(plan.type, plan.spacing);
    long wrong = 0;
    long words = 0;
    std::string first;
    // Both band edges are included: 66 to 88 MHz in 12.5 kHz steps is 1761 frequencies, each tried
    // for receive and transmit.
    for (int64_t hz = plan.lowHz; hz <= plan.highHz; hz += plan.stepHz) {
      double mhz = static_cast<double>(hz) / 1000000.0;
      for (bool receive : {true, false}) {
        int64_t synthHz = !receive ? hz : plan.highSide ? hz + kIfHz : hz - kIfHz;
        // No remainder is lost here, because 21.4 MHz is a whole number of steps for all four step
        // sizes, for example 3424 of 6.25 kHz.
        int64_t total = synthHz / plan.stepHz;
        int64_t n = total / plan.prescaler;
        int64_t a = total % plan.prescaler;
        // N is shifted by seven bits whatever the prescaler. With 64, A stays below 64 and bit 6
        // of the word is 0. The mask drops bit 9 of N, which the expected option byte carries
        // instead.
        uint16_t expected = static_cast<uint16_t>((n * 128 + a) & 0xFFFF);
        uint8_t expectedOption = n >= 512 ? 0x80 : 0x00;
        // Starts from 0 for each word, or a bit 7 left by an earlier frequency would hide a
        // missing one.
        uint8_t option = 0;
        uint16_t word = FreqToSynthWord(receive ? RxSynthFrequency(mhz) : TxSynthFrequency(mhz), option);
        ++words;
        if (word == expected && option == expectedOption) continue;
        // Mismatches are counted and only the first is described, so a systematic error gives one
        // message per plan instead of thousands.
        if (wrong++ == 0)
          first = (receive ? "RX " : "TX ") + std::to_string(hz) + " Hz: word " + std::to_string(word) + " option " +
                  std::to_string(option) + ", expected " + std::to_string(expected) + " option " +
                  std::to_string(expectedOption);
      }
    }
    EXPECT_EQ(wrong, 0) << "type " << plan.type << " spacing " << plan.spacing << ": " << wrong << " of " << words
                        << " words wrong, the first " << first;
  }
}

}  // namespace
