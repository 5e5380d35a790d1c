// The frequency plan of the radio in hand and the conversion between
// channel frequencies and synthesiser divider words, plus the validated
// frequency dialog of a channel field.
//
// A SynthWord holds bits 0..8 of the N count in its bits 7..15 and the A
// (swallow) count in bits 0..6; bit 9 of N lives in bit 7 of the channel's
// option byte. Callers may rely on: SetFrequencyPlan always leaves a usable
// plan (a type or spacing outside the tables takes the setup defaults, type
// '1' and 25 kHz), so refStep is never 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace persprog {

// The fixed intermediate frequency, Hz.
constexpr int32_t IF_OFFSET = 21400000;

struct FrequencyPlan {
  double bandLow = 0;    // MHz
  double bandHigh = 0;   // MHz
  int16_t prescaler = 0; // modulus P, 64 or 128
  double refStep = 0;    // Hz
  bool highSideIF = false;  // receive synthesiser runs IF_OFFSET above the channel
};

extern FrequencyPlan frequencyPlan;

// Radio types '3' and '4': the family with software versions and no
// extended option set.
bool SecondFamily();

// From radioType and spacingCode. Also: types '0'..'2' have no software
// version (swVersion := 0), types '3' and '4' no extended option set.
void SetFrequencyPlan();

// Synthesiser frequency (Hz) to its word; sets bit 7 of option when N
// reaches 512 and never clears anything.
uint16_t FreqToSynthWord(double hz, uint8_t& option);
// The reverse, Hz.
double SynthWordToFreq(uint16_t word, uint8_t option);
// The same on a given reference step (the listing picks its own for one radio).
double SynthWordToFreqOnStep(uint16_t word, uint8_t option, double refStep);

// Channel frequency (MHz, 0 = cleared) to the synthesiser frequency (Hz).
double RxSynthFrequency(double mhz);
double TxSynthFrequency(double mhz);

// The channel editor's rule for a typed channel frequency (MHz): 0 clears
// the field; otherwise it must lie on the reference-step grid and inside
// the band (off the grid is told first).
enum class FrequencyCheck { ok, cleared, wrongSpacing, outOfRange };
FrequencyCheck CheckChannelFrequency(double mhz);

// The frequency dialog of one field ("RX" or "TX") at (column, row):
// re-asks until the value is in the band and on the grid. Returns MHz, 0
// when cleared; Enter alone returns (and rewrites) the default; typed
// digits also become the new default. Esc sets abortFlag.
double EnterChannelFrequency(std::string_view kind, int column, int row, double& defaultMHz);

}  // namespace persprog
