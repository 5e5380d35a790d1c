/*
 * Draws the channel table, the radio options and the radio line, and builds the same pieces as
 * plain strings. The text builders read the working records and option values without touching the
 * screen, and the static writers place their results. PersonalityListing ties them together: it
 * clears the body, lists the channels, writes the option lines and adds the scan and priority
 * marks where the radio has them. Along the way ListChannel stores the decoded numbers in
 * ChannelView, so that view is as fresh as the last drawing.
 */
#include "persprog/personality/listing.h"

#include <cstdint>
#include <vector>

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

// The tests run from the highest codes down, so each needs only its lower bound: above kLastDcs
// external, from 39 DCS, from kFirstCtcss CTCSS, below that off. The results fill five columns, so
// a new text covers an old one completely.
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

std::string ListingRadioLine() {
  std::string line = RadioTypeText(radioType) + ", sp = " + ListingSpacingText(spacingCode);
  if (SecondFamily()) {
    line += ", sw ver ";
    // A version of 0 is replaced by a blank, which keeps a NUL character out of the string.
    line += swVersion != 0 ? swVersion : ' ';
  }
  return line;
}

static void WriteRadioLine() {
  WriteAt(1, kRadioLineRow, ListingRadioLine());
  // Blanks the leading digit and colon on the screen only; the string from ListingRadioLine keeps
  // them.
  WriteAt(1, kRadioLineRow, "  ");
}

ChannelListing ListingOfChannel(int c) {
  const ChannelRecord& record = channelRecords[c];
  const auto& b = record.bytes;
  const double step = ListingRefStep();
  ChannelListing out;
  double f = SynthWordToFreqOnStep(record.RxWord(), b[kRecRxOpt], step);
  // The receive word holds the synthesiser frequency, which lies one IF above the received
  // frequency with high side injection and one IF below it otherwise. This line undoes that shift.
  double r = frequencyPlan.highSideIF ? f - IF_OFFSET : f + IF_OFFSET;
  // A receive word that decodes to 0 gives r = -IF_OFFSET or +IF_OFFSET. Neither is above
  // IF_OFFSET, so the receive fields stay empty for an unprogrammed channel.
  if (r > IF_OFFSET) {
    int tone = b[kRecRxOpt] & kOptToneMask;
    out.rxFreq = FixedText(r / 1000000.0, 7, 6);
    out.rxTone = ListingToneText(tone);
    out.rxMHz = r / 1000000.0;
    out.rxToneValue = ToneTable[tone];
  }
  double t = SynthWordToFreqOnStep(record.TxWord(), b[kRecTxOpt], step);
  // The transmit word needs no IF correction, so a plain test against 0 finds the unused ones.
  if (t > 0) {
    int tone = b[kRecTxOpt] & kOptToneMask;
    out.txFreq = FixedText(t / 1000000.0, 7, 6);
    out.txTone = ListingToneText(tone);
    out.txMHz = t / 1000000.0;
    out.txToneValue = ToneTable[tone];
  }
  return out;
}

static void ListChannel(int c) {
  const int row = c + 4;
  ChannelListing listing = ListingOfChannel(c);
  WriteRadioLine();
  WriteAt(1, row, "C " + std::to_string(c));
  // Receive and transmit are treated apart: a receive-only channel updates just the receive half
  // of its ChannelView entry, and an empty side is left as it was.
  if (!listing.rxFreq.empty()) {
    WriteAt(10, row, listing.rxFreq + " ");
    WriteAt(24, row, listing.rxTone);
    ChannelView[c].rxFreq = listing.rxMHz;
    ChannelView[c].rxTone = listing.rxToneValue;
  }
  if (!listing.txFreq.empty()) {
    WriteAt(32, row, listing.txFreq);
    WriteAt(47, row, listing.txTone);
    ChannelView[c].txFreq = listing.txMHz;
    ChannelView[c].txTone = listing.txToneValue;
  }
}

static void AddExtendedOptionLines(std::vector<OptionLine>& lines) {
  // One flag governs both the delay and the wait; the lookback time is shown whatever the flag
  // says.
  const bool scanOn = OptionFlag(kFlagDelayedScan);
  lines.push_back({8, std::string("Delayed Scan ") +
                          (scanOn ? "= " + QuarterSecondsText(options.scanDelayCode) + " Secs" : "Disabled")});
  lines.push_back({9, std::string("        Wait ") +
                          (scanOn ? "= " + QuarterSecondsText(options.scanWaitCode) + " Secs" : "Disabled")});
  lines.push_back({10, "Pr Lookback  = " + QuarterSecondsText(options.lookbackCode) + " Secs"});
}

static void AddPowerSaveLines(std::vector<OptionLine>& lines) {
  bool on = options.powerSaveOn;
  lines.push_back({10, "Power Save:"});
  // Codes count steps above the shortest time: rxOffCode 5 shows 5 x 0.05 + 0.10 = 0.35 S, and
  // code 0 shows 0.10 S.
  lines.push_back({11, std::string(" Rx OFF TIME ") +
                           (on ? "= " + FixedText(options.rxOffCode * 0.05 + 0.10, 5, 2) + " S" : "Disabled")});
  lines.push_back({12, std::string(" Rx ON  TIME ") +
                           (on ? "= " + FixedText(options.rxOnCode * 0.01 + 0.05, 5, 2) + " S" : "Disabled")});
  lines.push_back({13, std::string(" DELAY  TIME ") +
                           (on ? "=  " + std::to_string(options.psDelayCode + 1) + "    S" : "Disabled")});
}

std::vector<OptionLine> ListingOptionLines() {
  std::vector<OptionLine> lines;
  if (OptionFlag(kFlagTxTimer)) {
    // An erased timer byte shows nothing rather than 2550 seconds.
    if (options.timerTens != 255) lines.push_back({5, "Tx Timer  = " + std::to_string(options.timerTens * 10) + " Secs"});
  } else {
    lines.push_back({5, "Tx Timer Disabled"});
  }
  lines.push_back({6, std::string("Delayed TX  ") + EnabledText(OptionFlag(kFlagDelayedTx))});
  lines.push_back({7, std::string("Tx Lockout ") + EnabledText(OptionFlag(kFlagTxLockout))});
  // Rows 8 to 13 mean something different for each kind of radio, and extendedOptions takes
  // precedence over the version letter. A radio with neither gets rows 5 to 7 only.
  if (extendedOptions) {
    AddExtendedOptionLines(lines);
  } else if (swVersion == 'A' || swVersion == 'B') {
    lines.push_back({8, std::string("Marked Idle ") + EnabledText(OptionFlag(kFlagMarkedIdle))});
    lines.push_back({9, std::string("Monitor ") + EnabledText(!OptionFlag(kFlagMonitorOff))});
    if (swVersion == 'A') {
      lines.push_back({10, std::string("P-save ") + EnabledText(OptionFlag(kFlagPowerSaveOrBand))});
    } else {
      AddPowerSaveLines(lines);
    }
  }
  return lines;
}

// Rows 8..13 are cleared between the fixed rows and the rest, so the lines
// of an earlier radio family never stay behind.
static void WriteOptionLines() {
  std::vector<OptionLine> lines = ListingOptionLines();
  for (const OptionLine& line : lines)
    if (line.row < 8) WriteAt(kOptionColumn, line.row, line.text);
  for (int row = 8; row <= 13; ++row) {
    crt::GotoXY(kOptionColumn, row);
    // Clearing starts at the option column, so the channel table to the left survives.
    crt::ClrEol();
  }
  for (const OptionLine& line : lines)
    if (line.row >= 8) WriteAt(kOptionColumn, line.row, line.text);
}

std::string ListingMarks(int c) {
  int i = c - 1;
  std::string marks = (options.scanMask >> i & 1) ? "S" : " ";
  // The on nibble must be tested as well as the index: a priority that is off has index 0, which
  // would otherwise mark channel 1.
  bool p2 = options.priority2On == kPriorityOn && options.priority2Index == i;
  bool p1 = options.priority1On == kPriorityOn && options.priority1Index == i;
  marks += p1 ? "P1" : p2 ? "P2" : "  ";
  return marks;
}

void PersonalityListing() {
  CenterText(22, " Press <ESC> key to return to previous menu ");
  ClearBody();
  // portIndex counts from 0, so 0 prints as COM1. The character arithmetic gives a digit up to
  // index 8.
  WriteAt(55, kRadioLineRow, std::string("prom = ") + eepromType + ",  port = COM" +
                                 static_cast<char>('1' + portIndex));
  WriteAt(5, 4, "    RX Frequency  Option   TX Frequency Option");
  crt::WriteLn();
  for (int c = 1; c <= kChannelCount; ++c) ListChannel(c);
  WriteOptionLines();
  // Only the extended menu offers priority channels and a scan list, so other radios get no marks.
  if (extendedOptions) MarkChannels();
}

void MarkChannels() {
  // ListingMarks returns three characters even when nothing is set, so its blanks overwrite marks
  // that have been taken away.
  for (int c = 1; c <= kChannelCount; ++c) WriteAt(6, c + 4, ListingMarks(c));
}

}  // namespace persprog
