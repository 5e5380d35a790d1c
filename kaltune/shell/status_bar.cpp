#include "kaltune/shell/status_bar.h"

#include <cstdio>
#include <string>

#include "kaltune/config/config.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/screen/task_switcher.h"
#include "kaltune/screen/windows.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/shell_hooks.h"
#include "kaltune/shell/startup.h"
#include "pc/clock.h"
#include "pc/idle.h"

namespace kaltune {

namespace {

constexpr int kSeparatorColumns[] = {0, 32, 38, 58, 70, 79};
constexpr char kSeparator[] = "\xB3";
constexpr uint32_t kNothingShown = 0xFFFFFFFF;

struct {
  uint32_t lastMinute = kNothingShown;  // date and minute of the day, so no change slips by
  uint32_t lastSecond = kNothingShown;
  uint8_t lastTick = 0;
  bool printingShown = false;  // what the indicator shows now
} bar;

std::string TwoDigits(unsigned value) {
  char text[4];
  snprintf(text, sizeof text, "%02u", value % 100);
  return text;
}

void ShowPrintingIndicator() {
  std::string_view text = MessageText(kPrintingMessage);
  bool busy = shellHooks.spoolerHasText != nullptr && shellHooks.spoolerHasText();
  StatusText(kStatusPrinting, static_cast<int>(text.size()), busy ? text : std::string_view());
  bar.printingShown = busy;
  // A pass on a new tick sends nothing; with text left the next pass has
  // a byte to send, so the program must not go to sleep before it.
  if (busy) pc::KeepAwake();
}

}  // namespace

void DrawStatusBar() {
  StatusText(0, 80, "");
  for (int column : kSeparatorColumns) StatusText(column, 1, kSeparator);
  std::string_view title = MessageText(kTitleMessage);
  StatusText(kStatusTitle, static_cast<int>(title.size()), title);
  StatusText(kStatusVersion, 5, kVersionText);
  StatusText(kStatusMode300, 4, mode300 ? kMode300Text : "");
}

// Every run starts as the first did: a tick left over from an earlier run
// would hold back the first clock refresh until the tick changes.
void ResetStatusClock() {
  bar.lastMinute = kNothingShown;
  bar.lastSecond = kNothingShown;
  bar.lastTick = 0;
  bar.printingShown = false;
}

void BackgroundPass() {
  // The tick only paces the pass; what wakes an idle program is the clock's
  // next second, watched through GetTime.
  uint8_t tick = static_cast<uint8_t>(pc::PeekBiosTicks());
  if (tick == bar.lastTick) {
    if (shellHooks.spoolerSendByte != nullptr) shellHooks.spoolerSendByte();
    // The spooler has just started or run dry: the indicator follows at
    // the next tick, so this once the sleep ends there and not at the
    // clock's next second.
    bool busy = shellHooks.spoolerHasText != nullptr && shellHooks.spoolerHasText();
    if (busy != bar.printingShown) pc::NoteTicksWatched();
    return;
  }
  bar.lastTick = tick;
  if (pc::GetTime().second != bar.lastSecond) {
    ReadClock();
    bar.lastSecond = clockRecord.seconds;
    StatusText(kStatusSeconds, 2, TwoDigits(clockRecord.seconds));
    uint32_t minute = uint32_t{PackedClockDate()} << 16 | uint32_t(clockRecord.hours * 60 + clockRecord.minutes);
    if (minute != bar.lastMinute) {
      bar.lastMinute = minute;
      StatusText(kStatusDate, kStatusDateWidth, DateStampText(PackedClockDate(), true));
      StatusText(kStatusTime, kStatusTimeWidth,
                 TwoDigits(clockRecord.hours) + ":" + TwoDigits(clockRecord.minutes) + ":" +
                     TwoDigits(clockRecord.seconds));
    }
  }
  ShowPrintingIndicator();
}

void BackgroundTask() {
  for (;;) {
    BackgroundPass();
    Yield();
  }
}

}  // namespace kaltune
