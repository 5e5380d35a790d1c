/*
 * Turns numbers, flags and quarter-second codes into display strings; snprintf pads to the width
 * and cuts at the buffer size.
 */
#include "persprog/personality/text_format.h"

#include <cstdio>

namespace persprog {

std::string FixedText(double value, int width, int decimals) {
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  return buffer;
}

std::string IntText(long value, int width) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%*ld", width, value);
  return buffer;
}

const char* EnabledText(bool on) { return on ? "Enabled" : "Disabled"; }

// Code 0 gives 0.25 and code 3 gives 1.00.
std::string QuarterSecondsText(int code) { return FixedText((code + 1) * 0.25, 4, 2); }

}  // namespace persprog
