// The tone table (a value for every 7-bit tone code) and the tone menu
// through which the channel editor picks a receive or transmit tone.
//
// Callers may rely on: codes 1..38 are CTCSS tones in Hz, 41..123 DCS codes
// written as the decimal number of their octal digits (code 41 = 23 for
// DCS 023), 0 no tone, 127 external (999); every value times ten, rounded,
// is unique, so a value identifies its code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace persprog {

constexpr int kToneCodes = 128;
constexpr int kToneNone = 0;
constexpr int kFirstCtcss = 1;
constexpr int kLastCtcss = 38;
constexpr int kFirstDcs = 41;
constexpr int kLastDcs = 123;
constexpr int kToneExternal = 127;
constexpr double kExternalValue = 999;

extern std::array<double, kToneCodes> ToneTable;

void BuildToneTable();

// The tone list's idle hint comes after this many idle list steps (each a
// key poll of about 2 ms) blinking, and turns steady at the second count.
constexpr uint16_t kHintBlinkCount = 1500;
constexpr uint16_t kHintSteadyCount = 2500;

// Counts one list step (16 bits, wrapping) and draws the scroll hint on
// row 23 when the count reaches either mark.
void ScrollHint(uint16_t& counter);

// The tone-type menu and its CTCSS or DCS list beside the field of label
// "RX" or "TX". Returns 0, a table value or 999; Esc sets abortFlag (0).
double ToneMenu(std::string_view label);

// Shows the channel's current tone over the field at (column, row), runs
// the menu, writes the chosen value into the field and returns its code.
// Esc sets abortFlag and returns 0 with the field as it was.
int ToneEntry(std::string_view label, int row, int column);

// First code whose value matches (to a tenth); 0 when none does.
int ToneCodeOf(double value);

}  // namespace persprog
