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

// The tone list's idle hint comes up blinking once the list has been open
// this long, and turns steady at the second mark (machine time, so it holds
// whatever the poll rate).
constexpr uint64_t kHintBlinkMs = 3000;
constexpr uint64_t kHintSteadyMs = 5000;

struct ScrollHintClock {
  uint64_t openedMs;
  int marksShown;  // 0, 1 (blinking), 2 (steady)
};

// Starts the hint's clock as the list opens, and asks the machine to wake
// the list's key polls at both marks.
ScrollHintClock StartScrollHint();

// Called at every list step: draws the scroll hint on row 23 when the
// list's time has passed a mark not drawn yet.
void ScrollHint(ScrollHintClock& clock);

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
