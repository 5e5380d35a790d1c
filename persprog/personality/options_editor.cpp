/*
 * Runs the options menu: after the channel editor, it builds the rows for the current radio, shows
 * them and runs the dialog behind the chosen row, until Program or Esc. The dialogs keep the
 * decoded fields in options and the raw bytes in RawImage in step, writing a raw byte only once
 * the whole dialog has been accepted. The flag byte differs: dialogs change only
 * options.optionFlags, and the menu loop copies it to RawImage. Esc in a time box travels through
 * the global abortFlag, which the loop clears after each row.
 */
#include "persprog/personality/options_editor.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/bios_keyboard.h"
#include "pc/crt.h"
#include "persprog/personality/channel_editor.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/personality/listing.h"
#include "persprog/personality/number_entry.h"
#include "persprog/personality/text_format.h"
#include "persprog/screenkit/boxes.h"
#include "persprog/screenkit/frames.h"
#include "persprog/screenkit/pick_menu.h"
#include "persprog/screenkit/regions.h"
#include "persprog/screenkit/sounds.h"
#include "persprog/common/settings.h"

namespace persprog {

namespace crt = pc::crt;

static constexpr char kEsc = 27;
static constexpr char kEnter = 13;
// Codes 24 to 26 are the arrow glyphs of the PC character set, used in prompt texts. The arrow
// keys themselves are recognised by their scan codes.
static constexpr char kArrowUp = 24;
static constexpr char kArrowDown = 25;
static constexpr char kArrowRight = 26;
static constexpr int kPromptRow = 23;

static void SetFlag(int bit, bool on) {
  if (on) {
    options.optionFlags = static_cast<uint8_t>(options.optionFlags | 1 << bit);
  } else {
    options.optionFlags = static_cast<uint8_t>(options.optionFlags & ~(1 << bit));
  }
}
static bool NoSoftwareVersion() { return swVersion != 'A' && swVersion != 'B'; }

void ToggleFlag(int bit) { options.optionFlags = static_cast<uint8_t>(options.optionFlags ^ 1 << bit); }

OptionsCase CurrentOptionsCase() {
  // Tested first, so a radio with extended options gets that menu whatever its version letter is.
  if (extendedOptions) return OptionsCase::extended;
  if (swVersion == 'B') return OptionsCase::versionB;
  if (swVersion == 'A') return OptionsCase::versionA;
  return OptionsCase::basic;
}

// ---- time values ----

int16_t TimeSteps(double value, double step) {
  // The values are typed as decimals: a tolerance keeps an exact half step
  // (1.375 s on a 0.25 s step) a half, whatever its binary form.
  constexpr double kSlack = 1e-9;
  double ratio = value / step;
  // Rounds to the nearest step, with an exact half going down: 1.375 / 0.25 = 5.5 gives 5, while
  // 1.4 / 0.25 = 5.6 gives 6. The slack also lifts a quotient such as 0.15 / 0.05, which can come
  // out just under 3, to the 3 it stands for.
  double q = std::floor(ratio + kSlack);
  return static_cast<int16_t>(ratio - q > 0.5 + kSlack ? q + 1 : q);
}

// Digits with at most one point, tidied as the box allows ('/' gets through).
static bool ParseSeconds(const std::string& typed, double& value) {
  std::string text;
  for (char c : typed)
    if ((c >= '0' && c <= '9') || c == '.') text += c;
  if (text.empty()) return false;
  // Completes a point at either end: \".5\" becomes 0.5 and \"2.\" becomes 2.0. A lone point
  // becomes 0.0 and so counts as a number, which the caller then raises to its lower limit.
  if (text.front() == '.') text.insert(text.begin(), '0');
  if (text.back() == '.') text += '0';
  int points = 0;
  for (char c : text) points += c == '.';
  if (points > 1) return false;
  value = std::strtod(text.c_str(), nullptr);
  return true;
}

int16_t TimeValueEntry(std::string_view prompt, double lower, double upper, double step) {
  // The result is a number of steps, not seconds. A 0 means Esc if abortFlag is set and an empty
  // entry if not. A typed number cannot give 0 with the limits used in this file, since each lower
  // limit is at least one step.
  for (;;) {
    ScreenRegion* box = nullptr;
    std::string text = InputBox(kColumnCentre, 18, static_cast<int>(prompt.size()) + 4, prompt, savedCursorShape,
                                box, DoubleFrame, '.', '9', true, abortFlag);
    savedCursorShape = HideCursor();
    // The region is given back before the outcome is examined, so neither the returns nor a retry
    // leave it open.
    RestoreRegion(box);
    if (abortFlag) return 0;
    if (text.empty()) {
      abortFlag = false;
      return 0;
    }
    double value = 0;
    if (!ParseSeconds(text, value)) {
      ErrorBeep();
      continue;
    }
    // Numbers outside the range are clamped, not refused: 2000 typed for the timer becomes 990,
    // which is 99 steps.
    if (value < lower) value = lower;
    if (value > upper) value = upper;
    return TimeSteps(value, step);
  }
}

// Takes off the offset that the display formula adds. An off time of 0.35 s is 7 steps of 0.05 s,
// and 7 - 2 gives code 5, shown again as 5 x 0.05 + 0.10. An empty entry stays 0, because
// subtracting from it would wrap round in the unsigned byte.
static uint8_t CodeOf(int16_t n, int offset) { return n == 0 ? 0 : static_cast<uint8_t>(n - offset); }

uint8_t TimerEntry() {
  abortFlag = false;
  int16_t n = TimeValueEntry("Enter Timeout 10 - 990 seconds or <CR> to disable", 10, 990, 10);
  // Esc hands back the old value and leaves flag and raw byte alone. Storing the result in
  // options.timerTens is left to the caller.
  if (abortFlag) return options.timerTens;
  SetFlag(kFlagTxTimer, n != 0);
  RawImage[kOptTimerTens] = static_cast<uint8_t>(n);
  return static_cast<uint8_t>(n);
}

void ScanTimesEntry() {
  abortFlag = false;
  int16_t n = TimeValueEntry("Enter Scan Delay 0.5 - 3.75 seconds or <CR> to disable", 0.25, 3.75, 0.25);
  if (abortFlag) return;
  // The new delay is stored before the wait is asked for, so Esc in the second box must put the
  // old delay back.
  uint8_t oldDelay = options.scanDelayCode;
  options.scanDelayCode = CodeOf(n, 1);
  n = TimeValueEntry("Enter Scan Wait 0.5 - 3.75 seconds or <CR> to disable", 0.25, 3.75, 0.25);
  if (abortFlag) {
    options.scanDelayCode = oldDelay;
    return;
  }
  options.scanWaitCode = CodeOf(n, 1);
  // The flag follows the codes, not the entries. An entry of 0.25 s is one step and gives code 0,
  // the same as an empty entry, so scanning is enabled only when at least one time is longer than
  // that.
  SetFlag(kFlagDelayedScan, options.scanDelayCode != 0 || options.scanWaitCode != 0);
  // A delay of 1 s is code 3 and a wait of 2 s is code 7, stored as 73h. The largest entry, 3.75
  // s, gives code 14, so each code fits its nibble.
  RawImage[kOptScanTimes] = static_cast<uint8_t>(options.scanWaitCode * 16 + options.scanDelayCode);
}

void LookbackEntry() {
  abortFlag = false;
  int16_t n = TimeValueEntry("Enter Priority lookback time 0.25 - 3.75 seconds", 0.25, 3.75, 0.25);
  if (abortFlag) return;
  // An empty entry and 0.25 s both give code 0; lookback has no off setting here.
  options.lookbackCode = CodeOf(n, 1);
  RawImage[kOptLookbackPs] = static_cast<uint8_t>(options.lookbackCode * 16);
}

void PowerSaveEntry() {
  // The three boxes store their answers as they go, so Esc in a later box has to undo the earlier
  // ones. Both old codes are kept for that, and RawImage is written only after the last box.
  uint8_t oldOff = options.rxOffCode;
  uint8_t oldOn = options.rxOnCode;
  abortFlag = false;
  int16_t n = TimeValueEntry(std::string("Enter Rx OFF TIME (0.15 ") + kArrowRight +
                                 " 12.85 Secs) or <CR> = 100mS default",
                             0.15, 12.85, 0.05);
  if (abortFlag) return;
  options.rxOffCode = CodeOf(n, 2);
  n = TimeValueEntry(std::string("Enter Rx ON TIME (0.06 ") + kArrowRight + " 0.2 Secs) or <CR> = 50mS default",
                     0.06, 0.2, 0.01);
  if (abortFlag) {
    options.rxOffCode = oldOff;
    return;
  }
  options.rxOnCode = CodeOf(n, 5);
  n = TimeValueEntry(std::string("Enter DELAY TIME (1 ") + kArrowRight + " 8 Secs) or <CR> = POWER SAVE DISABLE",
                     1, 8, 1);
  if (abortFlag) {
    options.rxOffCode = oldOff;
    options.rxOnCode = oldOn;
    return;
  }
  // The delay box decides whether power save is on at all. An empty answer switches it off and the
  // two raw bytes become 0, whatever was entered for the off and on times.
  if (n == 0) {
    options.powerSaveOn = false;
  } else {
    options.psDelayCode = static_cast<uint8_t>(n - 1);
    options.powerSaveOn = true;
  }
  if (options.powerSaveOn) {
    // The longest off time, 12.85 s, is 257 steps and gives code 255, the most this byte can hold.
    RawImage[kOptScanTimes] = options.rxOffCode;
    // An on time of 0.1 s is code 5 and a delay of 3 s is code 2, so the byte is 128 + 32 + 5 =
    // A5h. The entry limits keep the on code within 15 and the delay code within 7, so the fields
    // cannot run into each other.
    RawImage[kOptLookbackPs] = static_cast<uint8_t>(128 + options.psDelayCode * 16 + options.rxOnCode);
  } else {
    RawImage[kOptScanTimes] = 0;
    RawImage[kOptLookbackPs] = 0;
  }
}

// ---- priority channels and scan list ----

static void ShowDialogHint(const char* words) {
  crt::TextAttr = DoubleFrame.barAttr;
  crt::GotoXY(1, kPromptRow);
  crt::ClrEol();
  CenterText(kPromptRow, std::string(1, kArrowUp) + " or " + kArrowDown + words);
}

static void EndDialog(ScreenRegion*& saved) {
  crt::GotoXY(1, kPromptRow);
  crt::ClrEol();
  RestoreRegion(saved);
}

static void ShowNotice(const std::string& text) {
  ScreenRegion* box = nullptr;
  MessageBox(kColumnCentre, 5, text, box, DoubleFrame);
  // The saved background is dropped, not put back, so the notice stays visible while the dialog
  // waits for a key. The dialog's own saved region brings the screen back at the end.
  DiscardRegion(box);
}

// One past the last channel index. It would not fit the low nibble of the raw byte, so it must not
// survive an accepted choice.
static constexpr int kPriorityOff = 16;

// One priority channel: index 0..15, or 16 for off while choosing.
// False when Esc was pressed.
static bool ChoosePriority(const char* label, uint8_t& index, uint8_t& on) {
  char key = 0;
  while (key != kEnter) {
    // An off priority is stored as index 0, which is also channel 1. Turning it back into 16 on
    // each pass puts OFF just above channel 16: Down from OFF reaches channel 16, and Up from
    // channel 16 reaches OFF.
    if (on != kPriorityOn) index = kPriorityOff;
    ShowNotice(std::string(label) + (index == kPriorityOff ? "OFF" : IntText(index + 1, 3)));
    uint8_t scan = 0;
    key = ReadWholeKey(scan);
    // index may still be 16 at this point, so the caller has to restore its old values.
    if (key == kEsc) return false;
    if (key == 0 && scan == pc::kScanUp && index < kPriorityOff) ++index;
    if (key == 0 && scan == pc::kScanDown && index > 0) --index;
    // Runs for Enter as well, so an accepted OFF leaves the loop as on 0 and index 0. It also has
    // to come before MarkChannels, which reads these same values.
    if (index == kPriorityOff) {
      on = 0;
      index = 0;
    } else {
      on = kPriorityOn;
    }
    MarkChannels();
  }
  return true;
}

void PriorityDialog() {
  // The choices change options directly so that the marks in the listing follow each key. This
  // copy is what Esc goes back to.
  const OptionValues kept = options;
  ShowDialogHint(" to select, <CR> to accept");
  ScreenRegion* saved = SaveRegion(kColumnCentre, 5, 30, 1, true);
  // The && skips the second choice when the first is left with Esc, and Esc in the second also
  // drops the first.
  bool done = ChoosePriority(" PRIORITY CHANNEL 1 = ", options.priority1Index, options.priority1On) &&
              ChoosePriority(" PRIORITY CHANNEL 2 = ", options.priority2Index, options.priority2On);
  if (!done) {
    options.priority1Index = kept.priority1Index;
    options.priority1On = kept.priority1On;
    options.priority2Index = kept.priority2Index;
    options.priority2On = kept.priority2On;
    MarkChannels();  // the listing showed the marks of the abandoned choice
    RestoreRegion(saved);
    return;
  }
  // Channel 5 as priority is stored as 15 x 16 + 4 = F4h, and an off priority as 00h.
  RawImage[kOptPriority2] = static_cast<uint8_t>(options.priority2On * 16 + options.priority2Index);
  RawImage[kOptPriority1] = static_cast<uint8_t>(options.priority1On * 16 + options.priority1Index);
  EndDialog(saved);
}

void ScanListDialog() {
  const uint16_t kept = options.scanMask;
  ShowDialogHint(" to enable or disable, <CR> to accept");
  ScreenRegion* saved = SaveRegion(kColumnCentre, 5, 25, 1, true);
  // Up switches the channel on, Down switches it off, and Enter moves to the next one, so the raw
  // mask is written only after channel 16 has been accepted. Esc on any channel brings back the
  // whole old mask.
  for (int c = 1; c <= kChannelCount; ++c) {
    const uint16_t bit = static_cast<uint16_t>(1u << (c - 1));
    char key = 0;
    while (key != kEnter) {
      ShowNotice(" SCAN CHANNEL " + IntText(c, 3) + ((options.scanMask & bit) ? " ON " : " OFF"));
      uint8_t scan = 0;
      key = ReadWholeKey(scan);
      if (key == kEsc) {
        options.scanMask = kept;
        MarkChannels();
        RestoreRegion(saved);
        return;
      }
      if (key == 0 && scan == pc::kScanUp) options.scanMask = static_cast<uint16_t>(options.scanMask | bit);
      if (key == 0 && scan == pc::kScanDown) options.scanMask = static_cast<uint16_t>(options.scanMask & ~bit);
      MarkChannels();
    }
  }
  // With channels 1, 3 and 9 scanned the mask is 0105h, stored as 05h in the low byte and 01h in
  // the high byte.
  RawImage[kOptScanMaskLo] = static_cast<uint8_t>(options.scanMask & 0xFF);
  RawImage[kOptScanMaskHi] = static_cast<uint8_t>(options.scanMask >> 8);
  EndDialog(saved);
}

// ---- flag checks ----

void FixBandFlag() {
  // Bit 1 is a band flag in version B only. In version A the same bit is the P-save option and
  // must be left alone.
  if (swVersion != 'B') return;
  bool vhf = OptionFlag(kFlagPowerSaveOrBand);
  // Type '3' needs the bit set and type '4' needs it clear; other types keep what they have. Only
  // the working flags change here, so RawImage follows when the menu or SettleOptionsUnedited
  // copies them.
  if (radioType == '3' && !vhf) {
    SetFlag(kFlagPowerSaveOrBand, true);
    channelChanged[0] = true;
  } else if (radioType == '4' && vhf) {
    SetFlag(kFlagPowerSaveOrBand, false);
    channelChanged[0] = true;
  }
}

void CheckFlagsForType() {
  // Bits 1 to 3, together 0Eh, which have a meaning only with software version A or B. Flags of
  // 2Eh, for example, are reduced to 20h.
  constexpr uint8_t kVersionBits = 1 << kFlagPowerSaveOrBand | 1 << kFlagMarkedIdle | 1 << kFlagMonitorOff;
  if (!NoSoftwareVersion() || (options.optionFlags & kVersionBits) == 0) return;
  crt::TextAttr = 140;  // text colour 140: light red (12) + blink (128), on black
  crt::GotoXY(1, kPromptRow);
  crt::ClrEol();
  crt::Write("  Flags set inappropriate to type - any key to correct <Esc> to leave");
  AttentionChime();
  uint8_t scan = 0;
  // Only Esc keeps the flags as they are. Any other key clears the three bits and marks the option
  // block as changed.
  if (ReadWholeKey(scan) != kEsc) {
    options.optionFlags = static_cast<uint8_t>(options.optionFlags & ~kVersionBits);
    channelChanged[0] = true;
  }
  crt::TextAttr = BaseAttr;
}

// ---- the menu ----

enum class OptionRow {
  timer, delayedTx, lockout, delayedScan, scanWait, lookback, priority, scanList,
  markedIdle, monitor, pSave, powerSave, rxOff, rxOn, delayTime, program,
};

struct OptionsMenu {
  std::vector<OptionRow> rows;  // menu row i + 1
  // Differs from the number of rows wherever a row carries no number of its own.
  int itemCount;                // n: the number of the Program row
};

// The order of the rows is the order on the screen, and OptionsEditor finds the chosen action by
// the same index. Extended radios have nine rows with Program as number 8, because the wait row is
// unnumbered; version B has ten rows, three of them unnumbered.
static OptionsMenu MenuFor(OptionsCase which) {
  using R = OptionRow;
  switch (which) {
    case OptionsCase::extended:
      return {{R::timer, R::delayedTx, R::lockout, R::delayedScan, R::scanWait, R::lookback, R::priority,
               R::scanList, R::program}, 8};
    case OptionsCase::versionB:
      return {{R::timer, R::delayedTx, R::lockout, R::markedIdle, R::monitor, R::powerSave, R::rxOff, R::rxOn,
               R::delayTime, R::program}, 8};
    case OptionsCase::versionA:
      return {{R::timer, R::delayedTx, R::lockout, R::markedIdle, R::monitor, R::pSave, R::program}, 7};
    case OptionsCase::basic:
      break;
  }
  return {{R::timer, R::delayedTx, R::lockout, R::program}, 4};
}

// The row numbers are part of the texts, so moving a row in MenuFor means changing its text here
// too. Only the Program row takes its number from itemCount.
static std::string RowText(OptionRow row, int itemCount) {
  const bool scanOn = OptionFlag(kFlagDelayedScan);
  const bool psOn = options.powerSaveOn;
  switch (row) {
    case OptionRow::timer:
      return OptionFlag(kFlagTxTimer) ? "1. Tx Timer =" + IntText(options.timerTens * 10, 4) + " Secs"
                                : "1. Tx Timer Disabled";
    case OptionRow::delayedTx: return std::string("2. Delayed TX  ") + EnabledText(OptionFlag(kFlagDelayedTx));
    case OptionRow::lockout: return std::string("3. Tx Lockout ") + EnabledText(OptionFlag(kFlagTxLockout));
    case OptionRow::delayedScan:
      return scanOn ? "4. Delayed Scan = " + QuarterSecondsText(options.scanDelayCode) + " Secs"
                    : "4. Delayed Scan Disabled";
    case OptionRow::scanWait:
      return scanOn ? "           Wait = " + QuarterSecondsText(options.scanWaitCode) + " Secs"
                    : "           Wait Disabled";
    case OptionRow::lookback: return "5. Pr Lookback  = " + QuarterSecondsText(options.lookbackCode) + " Secs";
    case OptionRow::priority: return "6. Priority Channel";
    case OptionRow::scanList: return "7. Scan List";
    case OptionRow::markedIdle: return std::string("4. Marked Idle ") + EnabledText(OptionFlag(kFlagMarkedIdle));
    // The stored bit is inverted: a set bit means that the monitor is disabled.
    case OptionRow::monitor: return std::string("5. Monitor ") + EnabledText(!OptionFlag(kFlagMonitorOff));
    case OptionRow::pSave: return std::string("6. P-save ") + EnabledText(OptionFlag(kFlagPowerSaveOrBand));
    case OptionRow::powerSave: return "6. Power Save:";
    case OptionRow::rxOff:
      return psOn ? "    Rx OFF TIME = " + FixedText(options.rxOffCode * 0.05 + 0.10, 5, 2) + " S"
                  : "    Rx OFF TIME Disabled";
    case OptionRow::rxOn:
      return psOn ? "    Rx ON  TIME = " + FixedText(options.rxOnCode * 0.01 + 0.05, 5, 2) + " S"
                  : "    Rx ON  TIME Disabled";
    case OptionRow::delayTime:
      return psOn ? "    DELAY  TIME =  " + std::to_string(options.psDelayCode + 1) + "    S"
                  : "    DELAY  TIME Disabled";
    case OptionRow::program: break;
  }
  return std::to_string(itemCount) + ". Program";
}

static void RunOptionRow(OptionRow row) {
  switch (row) {
    case OptionRow::timer: {
      uint8_t tens = TimerEntry();
      if (!abortFlag) options.timerTens = tens;
      break;
    }
    case OptionRow::delayedTx: ToggleFlag(kFlagDelayedTx); break;
    case OptionRow::lockout: ToggleFlag(kFlagTxLockout); break;
    case OptionRow::delayedScan:
    // Delay and wait share one raw byte and one flag, so both rows open the same pair of boxes.
    // The power save rows below share one dialog in the same way.
    case OptionRow::scanWait: ScanTimesEntry(); break;
    case OptionRow::lookback: LookbackEntry(); break;
    case OptionRow::priority: PriorityDialog(); break;
    case OptionRow::scanList: ScanListDialog(); break;
    case OptionRow::markedIdle:
      if (SecondFamily()) ToggleFlag(kFlagMarkedIdle);
      break;
    case OptionRow::monitor:
      if (SecondFamily()) ToggleFlag(kFlagMonitorOff);
      break;
    case OptionRow::pSave: ToggleFlag(kFlagPowerSaveOrBand); break;
    case OptionRow::powerSave:
    case OptionRow::rxOff:
    case OptionRow::rxOn:
    case OptionRow::delayTime: PowerSaveEntry(); break;
    case OptionRow::program: break;
  }
}

static void ShowOptionDiagnostics() {
  static const char* const kLabels[4] = {"39H lo = ", "39H hi = ", "3AH lo = ", "3AH hi = "};
  for (int i = 0; i < 4; ++i) {
    crt::GotoXY(54, 18 + i);
    crt::Write(kLabels[i]);
    // Relies on the flag, timer, scan time and lookback bytes lying next to each other from 72h to
    // 75h, in the order of the labels.
    ByteBitsText(RawImage[kOptFlags + i]);
  }
}

// Each pass of the menu: what the radio has no layout for is cleared.
static void ClearMissingLayouts() {
  if (extendedOptions) return;
  SetFlag(kFlagDelayedScan, false);
  // Version B keeps its power save times in these two bytes, so they are zeroed only for radios
  // that use neither layout.
  if (swVersion != 'B') {
    RawImage[kOptScanTimes] = 0;
    RawImage[kOptLookbackPs] = 0;
  }
}

// Applies the clean-up of one menu pass without showing the menu, so that the flag byte in
// RawImage matches the working flags when the options are not edited.
void SettleOptionsUnedited() {
  ClearMissingLayouts();
  SetFlag(kFlagNothing, false);
  RawImage[kOptFlags] = options.optionFlags;
}

void OptionsEditor() {
  int selected = 1;
  bool firstPass = true;
  ScreenRegion* saved = nullptr;
  if (abortFlag) return;
  // The channels are edited first, and leaving that editor with abortFlag set skips the options
  // menu altogether.
  ChannelEditor();
  if (abortFlag) return;
  for (;;) {
    OptionsCase which = CurrentOptionsCase();
    // Has to run before the row texts are built and the flags are copied, so that both reflect the
    // cleared values.
    ClearMissingLayouts();
    OptionsMenu menu = MenuFor(which);
    const int count = static_cast<int>(menu.rows.size());
    // Entry 0 of menuItems is reserved for the title, so the rows start at 1 and a choice maps
    // back to rows[choice - 1].
    for (int i = 0; i < count; ++i) menuItems[i + 1] = RowText(menu.rows[i], menu.itemCount);
    RawImage[kOptFlags] = options.optionFlags;
    if (diagFlag == '1') ShowOptionDiagnostics();
    crt::GotoXY(1, kPromptRow);
    crt::ClrEol();
    // The background is saved only once. The menu stays on the screen between passes, so a later
    // save would capture the menu itself.
    if (firstPass) saved = SaveRegion(51, 4, 26, count, true);
    firstPass = false;
    menuItems[0] = " Select Options ";
    ScreenRegion* box = nullptr;
    int choice = PickMenu(51, 4, 26, count, selected, menuItems, box, DoubleFrame);
    selected = choice;
    DiscardRegion(box);
    menuItems[0].clear();
    if (choice == kEscResult) {
      // Esc tells the caller to stop but undoes nothing: changes already accepted in the dialogs
      // stay in options and RawImage.
      abortFlag = true;
      DiscardRegion(saved);
      return;
    }
    SetFlag(kFlagNothing, false);
    OptionRow row = menu.rows[static_cast<size_t>(choice - 1)];
    RunOptionRow(row);
    // Esc inside a dialog ends only that dialog. Without this reset, the flag would still be set
    // when the user later leaves through Program.
    abortFlag = false;
    // Set for every row except Program, including a dialog that was left with Esc.
    if (row != OptionRow::program) channelChanged[0] = true;
    if (row == OptionRow::program) {
      // Bit 0 was cleared after the copy at the top of this pass, so the flags are copied once
      // more before leaving.
      RawImage[kOptFlags] = options.optionFlags;
      RestoreRegion(saved);
      return;
    }
  }
}

}  // namespace persprog
