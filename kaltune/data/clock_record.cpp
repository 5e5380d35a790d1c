#include "kaltune/data/clock_record.h"

#include "pc/clock.h"

namespace kaltune {

ClockRecord clockRecord;

void ReadClock() {
  // Date, time, date: when midnight falls between the reads, the time is
  // read again, so the bar never pairs the new time with yesterday.
  pc::DosDate date = pc::GetDate();
  pc::DosTime time = pc::GetTime();
  pc::DosDate after = pc::GetDate();
  if (after.day != date.day || after.month != date.month || after.year != date.year) {
    time = pc::GetTime();
    date = after;
  }
  unsigned y = date.year % 100;
  clockRecord.yearsSince1980 = static_cast<uint16_t>(y < 80 ? y + 20 : y - 80);
  clockRecord.month = date.month;
  clockRecord.day = date.day;
  clockRecord.hours = time.hour;
  clockRecord.minutes = time.minute;
  clockRecord.seconds = time.second;
}

uint16_t PackedClockDate() {
  return static_cast<uint16_t>(clockRecord.day + clockRecord.month * 32 + clockRecord.yearsSince1980 * 512);
}

}  // namespace kaltune
