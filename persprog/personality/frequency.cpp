/*
 * Picks the band, prescaler and reference step for the radio type and spacing, and uses them to
 * convert channel frequencies to divider words and back. The plan is one shared object that
 * SetFrequencyPlan fills, so it must run again after a change of type or spacing and before a
 * conversion or check. The dialog loops over the same check that other callers can use on its own,
 * so typed and imported frequencies meet the same rule.
 */
#include "persprog/personality/frequency.h"

#include <cmath>
#include <string>

#include "pc/crt.h"
#include "persprog/personality/image.h"
#include "persprog/personality/number_entry.h"
#include "persprog/personality/text_format.h"
#include "persprog/screenkit/sounds.h"
#include "persprog/common/settings.h"

namespace persprog {

namespace crt = pc::crt;

// All zero until SetFrequencyPlan runs; a refStep of 0 would make OnGrid take a remainder by zero.
FrequencyPlan frequencyPlan{};

// One row per radio type; reference steps at 12.5, 20.0 and 25.0 kHz
// spacing. Type '3' is the odd one: a 5 kHz grid at 25 kHz spacing.
struct PlanRow {
  double bandLow, bandHigh;
  int16_t prescaler;
  double refStep[3];
  bool highSideIF;
};

static const PlanRow kPlanRows[5] = {
    //  band MHz      P     12.5    20.0    25.0   high-side IF
    {66, 88,      64,  {12500, 10000, 12500}, true},   // '0' RK400  66 -  88
    {132, 174,    64,  {6250, 5000, 6250},    false},  // '1' RK400 132 - 174
    {390, 520,    128, {6250, 5000, 6250},    false},  // '2' RK400 390 - 520
    {132, 174,    64,  {6250, 5000, 5000},    false},  // '3' DT90  132 - 174
    {390, 520,    128, {6250, 5000, 6250},    false},  // '4' DT90  390 - 520
};

static int TypeRow(char type) { return type >= '0' && type <= '4' ? type - '0' : 1; }
static int SpacingColumn(char spacing) { return spacing >= '1' && spacing <= '3' ? spacing - '1' : 2; }

bool SecondFamily() { return radioType == '3' || radioType == '4'; }

void SetFrequencyPlan() {
  const PlanRow& plan = kPlanRows[TypeRow(radioType)];
  frequencyPlan.bandLow = plan.bandLow;
  frequencyPlan.bandHigh = plan.bandHigh;
  frequencyPlan.prescaler = plan.prescaler;
  frequencyPlan.refStep = plan.refStep[SpacingColumn(spacingCode)];
  frequencyPlan.highSideIF = plan.highSideIF;
  if (SecondFamily()) {
    extendedOptions = false;
  } else {
    swVersion = 0;
  }
}

// The total divider is split as N * P + A. For 450 MHz at 6250 Hz and P = 128 the total is 72000,
// so N = 562 and A = 64. N needs its top bit, which goes to the option byte, and the remainder by
// 65536 drops it from the word, leaving 6464. The caller must pass an option byte with bit 7
// clear, or a smaller N reads back 512 too high.
uint16_t FreqToSynthWord(double hz, uint8_t& option) {
  int32_t nTotal = static_cast<int32_t>(std::lround(hz / frequencyPlan.refStep));
  int32_t n = nTotal / frequencyPlan.prescaler;
  int32_t a = nTotal - n * frequencyPlan.prescaler;
  if (n >= 512) option |= kOptNBit9;
  return static_cast<uint16_t>((n * 128 + a) % 65536);
}

// Takes 6464 with bit 7 of the option set apart again: hi = 25 and lo = 64 give N = 50 + 0 + 512 =
// 562 and A = 64, hence 72000 steps.
double SynthWordToFreqOnStep(uint16_t word, uint8_t option, double refStep) {
  int lo = word & 0xFF;
  int hi = word >> 8;
  int64_t n = hi * 2 + (lo >= 128 ? 1 : 0) + (option >= 128 ? 512 : 0);
  int64_t a = lo % 128;
  return static_cast<double>(n * frequencyPlan.prescaler + a) * refStep;
}

double SynthWordToFreq(uint16_t word, uint8_t option) {
  return SynthWordToFreqOnStep(word, option, frequencyPlan.refStep);
}

double RxSynthFrequency(double mhz) {
  // A cleared channel must stay 0; shifted by IF_OFFSET it would no longer encode as an empty
  // word.
  if (mhz == 0) return 0;
  double hz = mhz * 1000000.0;
  return frequencyPlan.highSideIF ? hz + IF_OFFSET : hz - IF_OFFSET;
}

double TxSynthFrequency(double mhz) { return mhz * 1000000.0; }

enum FrequencyState { kAsking = 0, kOutOfRange = 1, kWrongSpacing = 2 };

static std::string FrequencyPrompt(std::string_view kind, int state) {
  std::string k(kind);
  if (state == kWrongSpacing) return "Wrong Spacing Re-Enter " + k + " frequency ";
  if (state == kOutOfRange) return "Out of Range Re-Enter " + k + " frequency ";
  return "Enter " + k + " frequency <CR> to accept, 0 to clear ";
}

// The grid test uses the channel frequency itself: IF_OFFSET is a whole
// multiple of every reference step, so the receive synthesiser is on the
// grid as well.
static bool OnGrid(double mhz) {
  // Compared in whole hertz because MHz values are seldom exact in binary: 145.5125 becomes
  // 145512500, which is 23282 steps of 6250.
  long hz = std::lround(mhz * 1000000.0);
  long step = std::lround(frequencyPlan.refStep);
  return hz % step == 0;
}

FrequencyCheck CheckChannelFrequency(double mhz) {
  if (mhz == 0) return FrequencyCheck::cleared;
  if (!OnGrid(mhz)) return FrequencyCheck::wrongSpacing;
  if (mhz > frequencyPlan.bandHigh || mhz < frequencyPlan.bandLow) return FrequencyCheck::outOfRange;
  return FrequencyCheck::ok;
}

double EnterChannelFrequency(std::string_view kind, int column, int row, double& defaultMHz) {
  constexpr int kFieldWidth = 10;
  constexpr int kDecimals = 6;
  int state = kAsking;
  int digits = 0;
  double x = 0;
  for (;;) {
    if (state != kAsking) ErrorBeep();
    std::string prompt = FrequencyPrompt(kind, state);
    crt::GotoXY(1, 23);
    crt::ClrEol();
    // Set anew in each round: it goes in as the field width and is read afterwards as the number
    // of characters typed.
    digits = kFieldWidth;
    x = RealEntry(prompt, digits, defaultMHz, column, row, kDecimals, frequencyPlan.bandLow,
                  frequencyPlan.bandHigh);
    if (abortFlag) return 0;
    FrequencyCheck check = CheckChannelFrequency(x);
    if (check == FrequencyCheck::ok || check == FrequencyCheck::cleared) break;
    state = check == FrequencyCheck::wrongSpacing ? kWrongSpacing : kOutOfRange;
  }
  crt::GotoXY(column, row);
  // A single typed character passes the check only as 0, since the lowest band starts at 66 MHz.
  // That case falls through to the end, which blanks the field and leaves the caller's default as
  // it was.
  if (digits >= 2) {
    crt::Write(FixedText(x, kFieldWidth, kDecimals));
    defaultMHz = x;
    return x;
  }
  if (digits == 0) {
    crt::Write(FixedText(defaultMHz, kFieldWidth, kDecimals));
    return defaultMHz;
  }
  crt::Write(std::string(kFieldWidth, ' '));
  return 0;
}

}  // namespace persprog
