// The status bar (screen row 1) and the background task that keeps it
// current and feeds the printer.
//
//   col 0 |1 title (message 10)  |32 |33 "V2.08" |38 |39 "300 " |43 printing
//   indicator (message 24) ...  |58 |59 dd-Mon-yyyy |70 |71 hh:mm:ss |79
//
// Each background pass is short: on a new BIOS tick it shows the seconds
// when they changed, the date and the whole time when the minute changed,
// and the printing indicator; between ticks it lets the spooler send one
// byte. Then it yields. The clock record is what the report prints.
#pragma once

#include <cstdint>

#include "kaltune/data/clock_record.h"  // the clock record and the version text

namespace kaltune {

constexpr const char* kMode300Text = "300 ";
constexpr int kTitleMessage = 10;
constexpr int kPrintingMessage = 24;
constexpr int kBackgroundStackBytes = 20000;

// Status-bar columns (0-based).
enum StatusColumn : int {
  kStatusTitle = 1,
  kStatusVersion = 33,
  kStatusMode300 = 39,
  kStatusPrinting = 43,
  kStatusDate = 59,
  kStatusTime = 71,
  kStatusSeconds = 77,
};
constexpr int kStatusDateWidth = 11;
constexpr int kStatusTimeWidth = 8;


// The start-time bar: blanks, separators, title, version, the "300" mark.
void DrawStatusBar();

// Forgets what the bar shows, so the next pass redraws date and time.
void ResetStatusClock();

// One pass of the background task, without the yield.
void BackgroundPass();

// The background task's body: passes and yields, forever.
void BackgroundTask();

}  // namespace kaltune
