#include "pc/host/win32/rate_read_back.h"

#include <windows.h>

#include "pc/host/serial_device.h"

namespace pc::host {

// The rate wine reports for a line set by the custom divisor.
constexpr uint32_t kDivisorStandIn = 38400;

// The rates termios has a name for, which wine sets as they are.
static bool TermiosNamesRate(uint32_t baud) {
  static const uint32_t named[] = {
      50,      75,      110,     134,     150,     200,     300,     600,     1200,    1800,
      2400,    4800,    9600,    19200,   38400,   57600,   115200,  230400,  460800,  500000,
      576000,  921600,  1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000,
  };
  for (uint32_t rate : named)
    if (rate == baud) return true;
  return false;
}

RateReadBack JudgeRateReadBack(uint32_t asked, uint32_t got, bool underWine) {
  if (RateCloseEnough(asked, got)) return RateReadBack::close;
  if (underWine && got == kDivisorStandIn && !TermiosNamesRate(asked)) return RateReadBack::unchecked;
  return RateReadBack::off;
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace pc::host
