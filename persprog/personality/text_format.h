// Number texts as the screens write them: a value right-aligned in a field
// that grows when the number needs more room.
#pragma once

#include <string>

namespace persprog {

// value with decimals places, right-aligned in width columns.
std::string FixedText(double value, int width, int decimals);
// value right-aligned in width columns (0: as few as needed).
std::string IntText(long value, int width = 0);
// "Enabled" or "Disabled".
const char* EnabledText(bool on);
// A quarter-second code as the option rows show it: (code + 1) x 0.25 s,
// 2 decimals in 4 columns.
std::string QuarterSecondsText(int code);

}  // namespace persprog
