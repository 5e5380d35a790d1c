/*
 * Maps tone codes to their values and runs the screens that pick one. ToneEntry boxes the
 * channel's present tone and calls ToneMenu, which may open RunToneList; the chosen value travels
 * back up and ToneCodeOf turns it into a code. BuildToneTable has to run first, since lists and
 * lookups read ToneTable. The menus share menuItems for their texts, and abortFlag tells Esc from
 * a choice of no tone, as both yield 0.
 */
#include "persprog/personality/tones.h"

#include <cmath>
#include <string>

#include "pc/bios_keyboard.h"
#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/idle.h"
#include "persprog/personality/image.h"
#include "persprog/personality/text_format.h"
#include "persprog/screenkit/boxes.h"
#include "persprog/screenkit/frames.h"
#include "persprog/screenkit/pick_menu.h"
#include "persprog/screenkit/regions.h"
#include "persprog/common/settings.h"

namespace persprog {

namespace crt = pc::crt;

std::array<double, kToneCodes> ToneTable{};

// Ten codes a row, as the radio numbers them. 994..998 are placeholders
// the editors never produce.
static const double kToneValues[kToneCodes] = {
    0,     67.0,  71.9,  74.4,  77.0,  79.7,  82.5,  85.4,  88.5,  91.5,   //   0..  9
    94.8,  97.4,  100.0, 103.5, 107.2, 110.9, 114.8, 118.8, 123.0, 127.3,  //  10.. 19
    131.8, 136.5, 141.3, 146.2, 151.4, 156.7, 162.2, 167.9, 173.8, 179.9,  //  20.. 29
    186.2, 192.8, 203.5, 210.7, 218.1, 225.7, 233.6, 241.8, 250.3, 994,    //  30.. 39
    995,   23,    25,    26,    31,    32,    43,    47,    51,    54,     //  40.. 49
    65,    71,    72,    73,    74,    114,   115,   116,   125,   131,    //  50.. 59
    132,   134,   143,   152,   155,   156,   162,   165,   172,   174,    //  60.. 69
    205,   223,   226,   243,   244,   245,   251,   261,   263,   265,    //  70.. 79
    271,   306,   311,   315,   331,   343,   346,   351,   364,   365,    //  80.. 89
    371,   411,   412,   413,   423,   431,   432,   445,   464,   465,    //  90.. 99
    466,   503,   506,   516,   532,   546,   565,   606,   612,   624,    // 100..109
    627,   631,   632,   654,   662,   664,   703,   712,   723,   731,    // 110..119
    732,   734,   743,   754,   996,   997,   998,   999,                  // 120..127
};

void BuildToneTable() {
  for (int i = 0; i < kToneCodes; ++i) ToneTable[i] = kToneValues[i];
}

static long Tenths(double value) { return std::lround(value * 10); }

// Compares whole tenths, so 88.5 becomes 885 and matches code 8 despite small floating-point
// differences. A value not in the table gives kToneNone.
int ToneCodeOf(double value) {
  for (int i = 0; i < kToneCodes; ++i)
    if (Tenths(ToneTable[i]) == Tenths(value)) return i;
  return kToneNone;
}

static const char kArrowUp = 24;
static const char kArrowDown = 25;
static const int kHintRowNumber = 23;

static void WriteHint(uint8_t attr, const std::string& text) {
  crt::GotoXY(1, kHintRowNumber);
  // Set before ClrEol so the rest of the row takes the hint's colour too.
  crt::TextAttr = attr;
  crt::ClrEol();
  crt::Write(text);
  crt::WriteLn();
  crt::TextAttr = DoubleFrame.exitAttr;
}

static std::string SelectHint(std::string_view what) {
  return std::string("Use ") + kArrowUp + " and " + kArrowDown + std::string(what) + " press <CR> to accept";
}

ScrollHintClock StartScrollHint() {
  ScrollHintClock clock{pc::MachineMs(), 0};
  // Asks for a wake-up at both marks, so a list waiting for a key can draw the hint without a key
  // press.
  pc::WakeBy(clock.openedMs + kHintBlinkMs);
  pc::WakeBy(clock.openedMs + kHintSteadyMs);
  return clock;
}

void ScrollHint(ScrollHintClock& clock) {
  uint64_t open = pc::MachineMs() - clock.openedMs;
  uint8_t attr = 0;
  // The later mark is tested first: a poll that comes after both draws only the steady hint, and
  // marksShown = 2 then shuts out the blinking one.
  if (open >= kHintSteadyMs && clock.marksShown < 2) {
    attr = DoubleFrame.barAttr;
    clock.marksShown = 2;
  } else if (open >= kHintBlinkMs && clock.marksShown < 1) {
    // Adding 128 sets the blink bit of a text-mode attribute.
    attr = static_cast<uint8_t>(DoubleFrame.barAttr + 128);
    clock.marksShown = 1;
  } else {
    return;
  }
  WriteHint(attr, std::string("Use ") + kArrowDown + " key to scroll past bottom of menu window for " +
                      "further options");
}

// A scrolling list of 14 table entries from first + offset.
struct ToneList {
  const char* title;
  const char* hintWords;
  // Row r shows entry offset + r, so the lowest offset is one below the first code: DCS starts at
  // 40, which puts code 41 (value 23) on row 1.
  int lowestOffset;
  int highestOffset;
  int decimals;
  int width;
};

static const int kListRows = 14;
// The DCS list runs on to the last code of the table (123 = 109 + 14).
static const ToneList kCtcssList = {"CTCSS", " keys to select CTCSS option,", 0, kLastCtcss - kListRows, 1, 4};
static const ToneList kDcsList = {"DCS", " keys to select DCS option,", kFirstDcs - 1, kLastDcs - kListRows, 0, 3};

static constexpr char kEnter = 13;

static double RunToneList(const ToneList& list, int x) {
  WriteHint(DoubleFrame.barAttr, SelectHint(list.hintWords));
  menuItems[0] = list.title;
  ScreenRegion* saved = SaveRegion(x + 2, 5, 8, kListRows, true);
  int current = 1;
  int offset = list.lowestOffset;
  ScrollHintClock idle = StartScrollHint();
  char key = ' ';
  for (;;) {
    for (int r = 1; r <= kListRows; ++r) menuItems[r] = FixedText(ToneTable[offset + r], list.width, list.decimals);
    char extra = 0;
    do {
      key = ' ';
      ScreenRegion* step = nullptr;
      current = PickMenuStep(x + 2, 5, 8, kListRows, current, menuItems, step, SingleFrame, key, extra);
      // The region in saved, taken before the list is first drawn, puts the screen back at the
      // end, so each step's own region is dropped.
      DiscardRegion(step);
      ScrollHint(idle);
    } while (!(key == kEnter || (key == 0 && (current == 1 || current == kListRows)) || current == kEscResult));
    uint8_t scan = static_cast<uint8_t>(extra);
    // Up ending on the last row means the bar wrapped from row 1, so the list scrolls instead and
    // the bar goes back; Down mirrors this. Down from row 14 at CTCSS offset 0 gives offset 1: row
    // 1 turns from 67.0 to 71.9 and the bar stays on row 14. At either limit only the bar is put
    // back.
    if (key == 0 && scan == pc::kScanUp && current == kListRows) {
      if (offset > list.lowestOffset) --offset;
      current = 1;
    } else if (key == 0 && scan == pc::kScanDown && current == 1) {
      if (offset < list.highestOffset) ++offset;
      current = kListRows;
    }
    if (key == kEnter || current == kEscResult) break;
  }
  RestoreRegion(saved);
  if (current == kEscResult) {
    abortFlag = true;
    return 0;
  }
  return ToneTable[current + offset];
}

double ToneMenu(std::string_view label) {
  const int x = label == "RX" ? 35 : 5;
  menuItems[0] = "Select tone type";
  menuItems[1] = "Select no option";
  menuItems[2] = "Select CTCSS tone";
  menuItems[3] = "Select  DCS  tone";
  menuItems[4] = "Select external option";
  WriteHint(DoubleFrame.barAttr, SelectHint(" keys to select option required,"));
  ScreenRegion* box = nullptr;
  int choice = PickMenu(x, 8, 24, 4, 1, menuItems, box, SingleFrame);
  double value = 0;
  if (choice == 2) value = RunToneList(kCtcssList, x);
  if (choice == 3) value = RunToneList(kDcsList, x);
  if (choice == 4) value = kExternalValue;
  if (choice == kEscResult) abortFlag = true;
  crt::GotoXY(1, kHintRowNumber);
  crt::ClrEol();
  menuItems[0].clear();
  // A list has already restored its own region, so the boxes come off in reverse order of drawing.
  RestoreRegion(box);
  return value;
}

static double ViewTone(std::string_view label) {
  // Outside the channel range there is no entry to read; the 0 makes ToneEntry show 100.0.
  if (currentChannel < 1 || currentChannel > kChannelCount) return 0;
  const ChannelViewEntry& view = ChannelView[currentChannel];
  return label == "RX" ? view.rxTone : view.txTone;
}

int ToneEntry(std::string_view label, int row, int column) {
  double current = ViewTone(label);
  if (current == 0) current = 100.0;
  FrameStyle style = SingleFrame;
  style.itemAttr = SingleFrame.barAttr;
  style.shadowAttr = SingleFrame.itemAttr;
  ScreenRegion* box = nullptr;
  // One column and row back for the frame, so the value itself lands on the field.
  MessageBox(column - 1, row - 1, FixedText(current, 4, 1), box, style);
  double value = ToneMenu(label);
  RestoreRegion(box);
  // Leaves before writing, so the field keeps its old text after Esc.
  if (abortFlag) return 0;
  int code = ToneCodeOf(value);
  crt::GotoXY(column, row);
  // Codes below 39 are no tone and CTCSS, shown with one decimal ("88.5 "); the rest are whole
  // numbers (" 23   "). The trailing blanks cover a longer old value such as 100.0.
  if (code < 39) {
    crt::Write(FixedText(value, 4, 1) + " ");
  } else {
    crt::Write(FixedText(value, 3, 0) + "   ");
  }
  return code;
}

}  // namespace persprog
