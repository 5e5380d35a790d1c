#include "pc/host/win32/rate_read_back.h"

#include <gtest/gtest.h>

namespace {

using pc::host::RateReadBack;

// Only wine's stand-in for a rate it set by divisor goes unchecked; every
// other read-back is judged by the 2 % rule, under wine as on Windows.
TEST(RateReadBackTest, OnlyWinesDivisorStandInGoesUnchecked) {
  struct Case {
    uint32_t asked, got;
    bool wine;
    RateReadBack verdict;
  } cases[] = {
      {7200, 7200, false, RateReadBack::close},
      {7200, 7300, false, RateReadBack::close},       // 1.4 %
      {7200, 7500, false, RateReadBack::off},         // 4.2 %: a chip that rounds
      {7200, 38400, false, RateReadBack::off},        // a Windows driver saying 38400 means it
      {7200, 38400, true, RateReadBack::unchecked},
      {14400, 38400, true, RateReadBack::unchecked},
      {7200, 7500, true, RateReadBack::off},          // wine read a real rate back
      {7200, 38000, true, RateReadBack::off},         // not the stand-in exactly
      {9600, 38400, true, RateReadBack::off},         // termios names 9600: wine sets it as it is
      {1200, 1200, true, RateReadBack::close},
      {38400, 38400, true, RateReadBack::close},
      {7200, 0, true, RateReadBack::off},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::host::JudgeRateReadBack(c.asked, c.got, c.wine), c.verdict)
        << c.asked << " read back as " << c.got << (c.wine ? " under wine" : "");
}

}  // namespace
