// Today's date and time as the program shows and prints them: the clock
// record the background task keeps current for the status bar and the
// report prints in its heading, and the program's version text.
#pragma once

#include <cstdint>

namespace kaltune {

constexpr const char* kVersionText = "V2.08";

// The operating system's date and time; year as years since 1980.
struct ClockRecord {
  uint16_t seconds = 0, minutes = 0, hours = 0, day = 0, month = 0, yearsSince1980 = 0;
};

extern ClockRecord clockRecord;

// Reads date and time into clockRecord. Two-digit years map into
// 1980..2079.
void ReadClock();

// The record's date packed as in the image's date stamp.
uint16_t PackedClockDate();

}  // namespace kaltune
