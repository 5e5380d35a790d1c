// What the rate a Windows serial driver reads back says about the line.
//
// A driver may round a rate to what its chip makes; one more than 2 % off
// the rate asked frames garbage and is refused. wine is the exception it
// must know: wine sets a rate termios has no name for (7200, 14400, ...)
// through the serial driver's custom divisor and reads back the 38400 that
// divisor stands in for, so there the rate really set cannot be told.
//
// What callers may rely on:
//   - JudgeRateReadBack is pure: the same answer for the same three values.
//   - Off wine every read-back is judged by RateCloseEnough alone.
//   - Under wine only exactly 38400 for a rate termios cannot name is
//     "unchecked"; any other answer is judged as off wine.
#pragma once

#include <cstdint>

namespace pc::host {

enum class RateReadBack {
  close,      // within 2 %: the line frames bytes right
  unchecked,  // wine set it by divisor and cannot say what it got
  off,        // more than 2 % off: refused
};
RateReadBack JudgeRateReadBack(uint32_t asked, uint32_t got, bool underWine);

// True when the program runs under wine (its ntdll says so).
bool RunningUnderWine();

}  // namespace pc::host
