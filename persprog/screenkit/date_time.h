// Time and date texts for headers and stamps, from the DOS clock.
#pragma once

#include <string>

#include "pc/clock.h"

namespace persprog {

// Hours ":" minutes [":" seconds], each right-aligned in two characters
// with a leading blank below 10: " 9: 5: 3".
std::string TimeText(bool withSeconds);
// "Monday 21st December 1992".
std::string DateText();

// The same texts for a given date and time.
std::string FormatTime(const pc::DosTime& time, bool withSeconds);
std::string FormatDate(const pc::DosDate& date);

}  // namespace persprog
