#include "persprog/personality/listing.h"

#include <cstdint>

#include "pc/crt.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/personality/text_format.h"
#include "persprog/personality/tones.h"
#include "persprog/screenkit/frames.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace persprog {

namespace crt = pc::crt;

static constexpr int kOptionColumn = 55;
static constexpr int kRadioLineRow = 25;

std::string ListingToneText(int code) {
  if (code > kLastDcs) return "ext  ";
  if (code >= 39) return FixedText(ToneTable[code], 3, 0) + "  ";
  if (code >= kFirstCtcss) return FixedText(ToneTable[code], 4, 1) + " ";
  return "off  ";
}

static const char* ListingSpacingText(char code) {
  switch (code) {
    case '1': return "12.5 KHz";
    case '2': return "20.0 KHz";
    case '3': return "25.0 KHz";
    default: return " ";
  }
}

// The listing decodes with its own choice of step for the second VHF radio:
// by model variant, where the plan goes by spacing (the two agree for every
// model the model check accepts).
static double ListingRefStep() {
  if (radioType == '3') return modelVariant == '1' ? 6250 : 5000;
  return frequencyPlan.refStep;
}

static void WriteAt(int column, int row, const std::string& text) {
  crt::GotoXY(column, row);
  crt::Write(text);
}

static void WriteRadioLine() {
  std::string line = RadioTypeText(radioType) + ", sp = " + ListingSpacingText(spacingCode);
  if (SecondFamily()) {
    line += ", sw ver ";
    line += swVersion != 0 ? swVersion : ' ';
  }
  WriteAt(1, kRadioLineRow, line);
  WriteAt(1, kRadioLineRow, "  ");
}

static void ListChannel(int c) {
  const ChannelRecord& record = channelRecords[c];
  const auto& b = record.bytes;
  const int row = c + 4;
  const double step = ListingRefStep();
  double f = SynthWordToFreqOnStep(record.RxWord(), b[kRecRxOpt], step);
  double r = frequencyPlan.highSideIF ? f - IF_OFFSET : f + IF_OFFSET;
  WriteRadioLine();
  WriteAt(1, row, "C " + std::to_string(c));
  if (r > IF_OFFSET) {
    int tone = b[kRecRxOpt] & kOptToneMask;
    WriteAt(10, row, FixedText(r / 1000000.0, 7, 6) + " ");
    WriteAt(24, row, ListingToneText(tone));
    ChannelView[c].rxFreq = r / 1000000.0;
    ChannelView[c].rxTone = ToneTable[tone];
  }
  double t = SynthWordToFreqOnStep(record.TxWord(), b[kRecTxOpt], step);
  if (t > 0) {
    int tone = b[kRecTxOpt] & kOptToneMask;
    WriteAt(32, row, FixedText(t / 1000000.0, 7, 6));
    WriteAt(47, row, ListingToneText(tone));
    ChannelView[c].txFreq = t / 1000000.0;
    ChannelView[c].txTone = ToneTable[tone];
  }
}

static void WriteOption(int row, const std::string& text) { WriteAt(kOptionColumn, row, text); }

static void WriteExtendedOptionLines() {
  const bool scanOn = OptionFlag(kFlagDelayedScan);
  WriteOption(8, std::string("Delayed Scan ") +
                     (scanOn ? "= " + QuarterSecondsText(options.scanDelayCode) + " Secs" : "Disabled"));
  WriteOption(9, std::string("        Wait ") +
                     (scanOn ? "= " + QuarterSecondsText(options.scanWaitCode) + " Secs" : "Disabled"));
  WriteOption(10, "Pr Lookback  = " + QuarterSecondsText(options.lookbackCode) + " Secs");
}

static void WritePowerSaveLines() {
  bool on = options.powerSaveOn;
  WriteOption(10, "Power Save:");
  WriteOption(11, std::string(" Rx OFF TIME ") +
                      (on ? "= " + FixedText(options.rxOffCode * 0.05 + 0.10, 5, 2) + " S" : "Disabled"));
  WriteOption(12, std::string(" Rx ON  TIME ") +
                      (on ? "= " + FixedText(options.rxOnCode * 0.01 + 0.05, 5, 2) + " S" : "Disabled"));
  WriteOption(13, std::string(" DELAY  TIME ") +
                      (on ? "=  " + std::to_string(options.psDelayCode + 1) + "    S" : "Disabled"));
}

static void WriteOptionLines() {
  if (OptionFlag(kFlagTxTimer)) {
    // An erased timer byte shows nothing rather than 2550 seconds.
    if (options.timerTens != 255) WriteOption(5, "Tx Timer  = " + std::to_string(options.timerTens * 10) + " Secs");
  } else {
    WriteOption(5, "Tx Timer Disabled");
  }
  WriteOption(6, std::string("Delayed TX  ") + EnabledText(OptionFlag(kFlagDelayedTx)));
  WriteOption(7, std::string("Tx Lockout ") + EnabledText(OptionFlag(kFlagTxLockout)));
  for (int row = 8; row <= 13; ++row) {
    crt::GotoXY(kOptionColumn, row);
    crt::ClrEol();
  }
  if (extendedOptions) {
    WriteExtendedOptionLines();
  } else if (swVersion == 'A' || swVersion == 'B') {
    WriteOption(8, std::string("Marked Idle ") + EnabledText(OptionFlag(kFlagMarkedIdle)));
    WriteOption(9, std::string("Monitor ") + EnabledText(!OptionFlag(kFlagMonitorOff)));
    if (swVersion == 'A') {
      WriteOption(10, std::string("P-save ") + EnabledText(OptionFlag(kFlagPowerSaveOrBand)));
    } else {
      WritePowerSaveLines();
    }
  }
}

void PersonalityListing() {
  CenterText(22, " Press <ESC> key to return to previous menu ");
  ClearBody();
  WriteAt(55, kRadioLineRow, std::string("prom = ") + eepromType + ",  port = COM" +
                                 static_cast<char>('1' + portIndex));
  WriteAt(5, 4, "    RX Frequency  Option   TX Frequency Option");
  crt::WriteLn();
  for (int c = 1; c <= kChannelCount; ++c) ListChannel(c);
  WriteOptionLines();
  if (extendedOptions) MarkChannels();
}

void MarkChannels() {
  for (int i = 0; i < kChannelCount; ++i) {
    int row = i + 5;
    WriteAt(6, row, (options.scanMask >> i & 1) ? "S" : " ");
    bool p2 = options.priority2On == kPriorityOn && options.priority2Index == i;
    bool p1 = options.priority1On == kPriorityOn && options.priority1Index == i;
    WriteAt(7, row, p2 ? "P2" : "  ");
    if (p1) WriteAt(7, row, "P1");
  }
}

}  // namespace persprog
