/*
 * Joins the fields of a DOS clock record into display text; TimeText and DateText fetch the
 * current record and pass it to the same formatters that serve a given one.
 */
#include "persprog/screenkit/date_time.h"

namespace persprog {

static const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
static const char* const kMonthNames[12] = {"January", "February", "March",     "April",
                                            "May",     "June",     "July",      "August",
                                            "September", "October", "November", "December"};

// Pads only: 5 gives " 5" and 12 stays "12", while a value of three digits would keep them all.
static std::string TwoWide(int value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 1, ' ');
  return text;
}

std::string FormatTime(const pc::DosTime& time, bool withSeconds) {
  std::string text = TwoWide(time.hour) + ":" + TwoWide(time.minute);
  if (withSeconds) text += ":" + TwoWide(time.second);
  return text;
}

// Brings 21..29 and 31 down to their last digit: 31 becomes 1 (st), 22 becomes 2 (nd). 30 becomes
// 10 and 11..13 stay as they are, so all of these get th.
static const char* DaySuffix(int day) {
  if (day > 30) day -= 30;
  if (day > 20) day -= 20;
  switch (day) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

std::string FormatDate(const pc::DosDate& date) {
  // The remainder keeps the index inside the seven names whatever the record holds.
  std::string text = kDayNames[date.dayOfWeek % 7];
  text += " " + std::to_string(date.day) + DaySuffix(date.day) + " ";
  // A month outside 1..12 has its name left out, and the rest of the date is still written.
  if (date.month >= 1 && date.month <= 12) text += kMonthNames[date.month - 1];
  text += " " + std::to_string(date.year);
  return text;
}

std::string TimeText(bool withSeconds) { return FormatTime(pc::GetTime(), withSeconds); }
std::string DateText() { return FormatDate(pc::GetDate()); }

}  // namespace persprog
