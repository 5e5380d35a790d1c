/*
 * Turns the radio's channels into a CSV channel plan and a plan back into channel records, with
 * PlanChannel as the middle form in both directions. Export decodes each record that is not all
 * zero and fills one row of cells from it. Import reads and checks all rows into a local array
 * first and stores only after the last one has passed, so a rejected plan leaves the records, the
 * image and the scan list as they were. Both directions depend on shared state such as
 * frequencyPlan, extendedOptions and options, which must already describe the radio in hand. Tone
 * codes that have no column of their own travel as bracketed markers in Comment, so the texts
 * written by ExportTones and those searched for on import must stay the same.
 */
#include "persprog/personality/channel_plan_csv.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "persprog/common/settings.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/personality/tones.h"

namespace persprog {

namespace {

// Transmit offsets up to this far are written as "+" or "-", larger ones
// as a split; either way an import gives back the same frequency.
constexpr long kLargestOffsetHz = 10000000;

// One side of a channel's tone: the tone code, and what it is.
enum class ToneKind { none, ctcss, dcs, other };

// Any code outside the two ranges that is not kToneNone counts as other, even one beyond the tone
// table, so a caller that needs a real code must check the upper limit itself, as ReadMarkers
// does.
ToneKind KindOf(int code) {
  if (code == kToneNone) return ToneKind::none;
  if (code >= kFirstCtcss && code <= kLastCtcss) return ToneKind::ctcss;
  if (code >= kFirstDcs && code <= kLastDcs) return ToneKind::dcs;
  return ToneKind::other;
}

// The format must take exactly one double. Text longer than 31 characters is cut off.
std::string Format(const char* format, double value) {
  char text[32];
  snprintf(text, sizeof text, format, value);
  return text;
}

// The cross mode in Comment, "[cross Tone->DTCS]", for files without the
// CrossMode column.
constexpr const char* kCrossMarker = "[cross ";

// Six decimals of a megahertz are single hertz, so a frequency survives export and import
// unchanged: 146520000 becomes "146.520000".
std::string MHzText(long hz) { return Format("%.6f", hz / 1000000.0); }
// The code indexes ToneTable directly, so callers establish with KindOf first that it is a CTCSS
// code; the same holds for DcsText.
std::string CtcssText(int code) { return Format("%.1f", ToneTable[code]); }
std::string DcsText(int code) {
  char text[8];
  // The table keeps a DCS code as a number whose decimal digits are the code's digits, so 23 is
  // written as "023". ReadDcs depends on the same convention.
  snprintf(text, sizeof text, "%03ld", std::lround(ToneTable[code]));
  return text;
}

// The decoded channel: frequencies in Hz (0 = not set) and tone codes.
struct PlanChannel {
  long rxHz = 0, txHz = 0;
  int rxCode = 0, txCode = 0;
};

PlanChannel DecodeChannel(int c) {
  const ChannelRecord& record = channelRecords[c];
  PlanChannel ch;
  double f = SynthWordToFreq(record.RxWord(), record.bytes[kRecRxOpt]);
  // The receive word holds the synthesizer's frequency, which lies IF_OFFSET away from the
  // channel's. The side the radio uses decides whether the offset is taken off or added.
  double r = frequencyPlan.highSideIF ? f - IF_OFFSET : f + IF_OFFSET;
  // A word that decodes to 0 gives plus or minus IF_OFFSET here. Neither is above IF_OFFSET, so an
  // unset receive frequency stays 0 instead of showing up as the offset.
  if (r > IF_OFFSET) ch.rxHz = std::lround(r);
  double t = SynthWordToFreq(record.TxWord(), record.bytes[kRecTxOpt]);
  if (t > 0) ch.txHz = std::lround(t);
  // The option byte is shared: the mask takes out the tone code, while the whole byte also goes
  // into the frequency decoding above.
  ch.rxCode = record.bytes[kRecRxOpt] & kOptToneMask;
  ch.txCode = record.bytes[kRecTxOpt] & kOptToneMask;
  return ch;
}

// An all-zero record stands for an unused channel: export leaves it out, and import writes one for
// each channel in use that the plan does not name.
bool EmptyRecord(const ChannelRecord& record) {
  for (uint8_t b : record.bytes)
    if (b != 0) return false;
  return true;
}

// Tone mode, the four tone value columns, CrossMode and the comment
// markers of one channel.
void ExportTones(const PlanChannel& ch, std::vector<std::string>& cells) {
  ToneKind rx = KindOf(ch.rxCode), tx = KindOf(ch.txCode);
  // All value columns get their defaults first, so a row is complete even where a tone does not
  // apply; the lines below overwrite only the side that has one.
  cells[pc::kPlanRToneFreq] = cells[pc::kPlanCToneFreq] = pc::kPlanDefaultCtcss;
  cells[pc::kPlanDtcsCode] = cells[pc::kPlanRxDtcsCode] = pc::kPlanDefaultDcs;
  cells[pc::kPlanDtcsPolarity] = pc::kPlanNormalPolarity;
  cells[pc::kPlanCrossMode] = "Tone->Tone";
  if (tx == ToneKind::ctcss) cells[pc::kPlanRToneFreq] = CtcssText(ch.txCode);
  if (rx == ToneKind::ctcss) cells[pc::kPlanCToneFreq] = CtcssText(ch.rxCode);
  if (tx == ToneKind::dcs) cells[pc::kPlanDtcsCode] = DcsText(ch.txCode);
  if (rx == ToneKind::dcs) cells[pc::kPlanRxDtcsCode] = DcsText(ch.rxCode);
  auto part = [](ToneKind kind) { return kind == ToneKind::ctcss ? "Tone" : kind == ToneKind::dcs ? "DTCS" : ""; };
  // A code the columns cannot express is treated as no tone when the mode is chosen. Its real
  // value goes into a marker at the end, and ReadTones accepts that marker only on a side the
  // columns left free.
  ToneKind txShown = tx == ToneKind::other ? ToneKind::none : tx;
  ToneKind rxShown = rx == ToneKind::other ? ToneKind::none : rx;
  if (txShown == ToneKind::none && rxShown == ToneKind::none) {
    cells[pc::kPlanTone] = "";
  } else if (txShown == ToneKind::ctcss && rxShown == ToneKind::none) {
    cells[pc::kPlanTone] = "Tone";
  } else if (txShown == ToneKind::ctcss && rxShown == ToneKind::ctcss && ch.txCode == ch.rxCode) {
    // TSQL and DTCS each stand for one code used in both directions. Two different CTCSS tones
    // therefore fall through to Cross as "Tone->Tone".
    cells[pc::kPlanTone] = "TSQL";
  } else if (txShown == ToneKind::dcs && rxShown == ToneKind::dcs && ch.txCode == ch.rxCode) {
    cells[pc::kPlanTone] = "DTCS";
  } else {
    cells[pc::kPlanTone] = "Cross";
    // The transmit side comes first and a side without a tone is left empty, so a tone on receive
    // only gives "->Tone".
    cells[pc::kPlanCrossMode] = std::string(part(txShown)) + "->" + part(rxShown);
    // Tools that write the older columns drop CrossMode and read the row
    // back as Tone->Tone; the marker keeps which side has which tone.
    // The receive DCS code goes with it, as those tools drop RxDtcsCode too.
    cells[pc::kPlanComment] += std::string(kCrossMarker) + cells[pc::kPlanCrossMode] +
                               (rxShown == ToneKind::dcs ? " " + DcsText(ch.rxCode) : "") + "]";
  }
  // Codes the columns cannot carry (the external tone) travel in Comment.
  auto marker = [](const char* side, int code) {
    return code == kToneExternal ? std::string("[") + side + " ext]"
                                 : std::string("[") + side + " code " + std::to_string(code) + "]";
  };
  if (rx == ToneKind::other) cells[pc::kPlanComment] += marker("RX", ch.rxCode);
  if (tx == ToneKind::other) cells[pc::kPlanComment] += marker("TX", ch.txCode);
}

void ExportFrequencies(const PlanChannel& ch, std::vector<std::string>& cells) {
  cells[pc::kPlanFrequency] = MHzText(ch.rxHz);
  if (ch.rxHz == 0) {
    // There is no receive frequency to measure an offset from, so the transmit frequency is
    // written in full as a split.
    cells[pc::kPlanDuplex] = "split";
    cells[pc::kPlanOffset] = MHzText(ch.txHz);
  } else if (ch.txHz == 0) {
    cells[pc::kPlanDuplex] = "off";
    cells[pc::kPlanOffset] = MHzText(0);
  } else if (ch.txHz == ch.rxHz) {
    cells[pc::kPlanDuplex] = "";
    cells[pc::kPlanOffset] = MHzText(0);
  } else if (std::labs(ch.txHz - ch.rxHz) <= kLargestOffsetHz) {
    // The offset carries no sign; Duplex does. Receive 146.94 and transmit 146.34 give "-" and
    // "0.600000". A difference of exactly 10 MHz still counts as an offset.
    cells[pc::kPlanDuplex] = ch.txHz > ch.rxHz ? "+" : "-";
    cells[pc::kPlanOffset] = MHzText(std::labs(ch.txHz - ch.rxHz));
  } else {
    cells[pc::kPlanDuplex] = "split";
    cells[pc::kPlanOffset] = MHzText(ch.txHz);
  }
}

// ---------------------------------------------------------------- import

// Far above any band, yet small enough that hertz and their sums and
// differences stay exact in a long.
constexpr double kLargestMHz = 1e6;

// Leaves *hz alone on failure. Rounding to whole hertz removes the small binary error of the
// decimal text, so that equal frequencies compare equal afterwards.
bool ReadMHz(const pc::PlanRow& r, pc::PlanColumn column, long* hz) {
  double mhz = 0;
  if (!pc::ParsePlanNumber(r.Cell(column), &mhz) || mhz < 0 || mhz > kLargestMHz)
    return r.Fail(column, "\"" + r.Cell(column) + "\" is not a frequency in MHz");
  *hz = std::lround(mhz * 1000000.0);
  return true;
}

// A cleared result passes just like ok; only a value off the raster or outside the band rejects
// the row.
bool CheckFrequency(const pc::PlanRow& r, pc::PlanColumn column, long hz, const char* what) {
  switch (CheckChannelFrequency(hz / 1000000.0)) {
    case FrequencyCheck::ok:
    case FrequencyCheck::cleared: return true;
    case FrequencyCheck::wrongSpacing:
      return r.Fail(column, std::string(what) + " " + MHzText(hz) + " MHz is off the channel raster of " +
                                Format("%.2f", frequencyPlan.refStep / 1000.0) + " kHz");
    case FrequencyCheck::outOfRange:
      return r.Fail(column, std::string(what) + " " + MHzText(hz) + " MHz is outside the band " +
                                Format("%.0f", frequencyPlan.bandLow) + " - " + Format("%.0f", frequencyPlan.bandHigh) +
                                " MHz");
  }
  // Reached only for a result that no case above handles; such a result is accepted.
  return true;
}

bool ReadFrequencies(const pc::PlanRow& r, PlanChannel* ch) {
  if (!ReadMHz(r, pc::kPlanFrequency, &ch->rxHz)) return false;
  std::string duplex = r.Cell(pc::kPlanDuplex);
  long offset = 0;
  // Offset is read only where Duplex makes use of it, so whatever stands there in a blank or "off"
  // row cannot reject the row.
  if (duplex == "+" || duplex == "-" || duplex == "split") {
    if (!ReadMHz(r, pc::kPlanOffset, &offset)) return false;
  }
  // "+" and "-" count from the receive frequency, while "split" takes Offset as the transmit
  // frequency itself. A "-" offset larger than the receive frequency gives a negative result,
  // which the test for 0 or less below turns away.
  if (duplex.empty()) ch->txHz = ch->rxHz;
  else if (duplex == "+") ch->txHz = ch->rxHz + offset;
  else if (duplex == "-") ch->txHz = ch->rxHz - offset;
  else if (duplex == "split") ch->txHz = offset;
  else if (duplex == "off") ch->txHz = 0;
  else return r.Fail(pc::kPlanDuplex, "\"" + duplex + "\" is not blank, +, -, split or off");
  // A transmit frequency of 0 is how the image marks a receive-only
  // channel: only Duplex off may ask for one.
  if (ch->txHz <= 0 && duplex != "off")
    return r.Fail(pc::kPlanOffset, "the transmit frequency comes out at " + MHzText(ch->txHz) +
                                       " MHz (Duplex off makes a receive-only channel)");
  // Receive is checked first, so its problem is the one reported when both are bad. A bad transmit
  // frequency is blamed on Offset if that column helped to make it, otherwise on Frequency.
  return CheckFrequency(r, pc::kPlanFrequency, ch->rxHz, "receive frequency") &&
         CheckFrequency(r, duplex == "+" || duplex == "-" || duplex == "split" ? pc::kPlanOffset : pc::kPlanFrequency, ch->txHz,
                        "transmit frequency");
}

bool ReadCtcss(const pc::PlanRow& r, pc::PlanColumn column, int* code) {
  double value = 0;
  std::string text = r.Cell(column);
  if (pc::ParsePlanNumber(text, &value)) {
    int c = ToneCodeOf(value);
    // ToneTable holds DCS codes next to CTCSS tones, so finding the number is not enough: the code
    // found must also be of the CTCSS kind.
    if (KindOf(c) == ToneKind::ctcss) {
      *code = c;
      return true;
    }
  }
  return r.Fail(column, "\"" + text + "\" is not a CTCSS tone of this radio");
}

// The code in column, or in given (the cross marker's) where the file has
// no such column.
bool ReadDcs(const pc::PlanRow& r, pc::PlanColumn column, int* code, const std::string* given = nullptr) {
  // The marker's code counts only when the column is absent from the file. A column that is
  // present but empty is still the one read, and the row then fails.
  std::string text = given && !r.Has(column) ? *given : r.Cell(column);
  // One to three digits from 0 to 7 are let through, so "023" passes while "089", "-23" and an
  // empty text do not.
  bool octal = !text.empty() && text.size() <= 3 && text.find_first_not_of("01234567") == std::string::npos;
  if (octal) {
    // Read as a decimal number on purpose: "023" becomes 23, the form in which the table holds the
    // code.
    int c = ToneCodeOf(atoi(text.c_str()));
    if (KindOf(c) == ToneKind::dcs) {
      *code = c;
      return true;
    }
  }
  return r.Fail(column, "\"" + text + "\" is not a DCS code of this radio");
}

bool ReadPolarity(const pc::PlanRow& r) {
  std::string polarity = r.Cell(pc::kPlanDtcsPolarity);
  if (polarity.empty() || polarity == pc::kPlanNormalPolarity) return true;
  return r.Fail(pc::kPlanDtcsPolarity, "\"" + polarity + "\": this radio has normal DCS polarity only (NN)");
}

// One side of a cross mode, already known to be "", "Tone" or "DTCS".
bool ReadCrossSide(const pc::PlanRow& r, const std::string& side, pc::PlanColumn toneColumn, pc::PlanColumn dcsColumn,
                   int* code, const std::string* markedDcs = nullptr) {
  // An empty side leaves *code as it was, which is the initial 0 of the PlanChannel.
  if (side.empty()) return true;
  if (side == "Tone") return ReadCtcss(r, toneColumn, code);
  // Polarity is looked at only when the side uses DCS, so an odd value there does not reject a
  // plain tone row.
  return ReadPolarity(r) && ReadDcs(r, dcsColumn, code, markedDcs);
}

// Comment markers "[RX ext]", "[TX code N]" for codes the columns lack.
bool ReadMarkers(const pc::PlanRow& r, PlanChannel* ch) {
  std::string comment = r.Cell(pc::kPlanComment);
  for (const char* side : {"RX", "TX"}) {
    int* code = std::strcmp(side, "RX") == 0 ? &ch->rxCode : &ch->txCode;
    std::string ext = std::string("[") + side + " ext]";
    std::string other = std::string("[") + side + " code ";
    // The external marker is tested first and wins if the comment also has a code marker for the
    // same side.
    if (comment.find(ext) != std::string::npos) {
      *code = kToneExternal;
    } else if (size_t at = comment.find(other); at != std::string::npos) {
      // One to three digits and the bracket: no sign, and no number so
      // long that it wraps round into a code.
      std::string_view rest = std::string_view(comment).substr(at + other.size());
      // The position of the first character that is not a digit is also the number of digits:
      // "12]" gives 2, and rest[2] must be the bracket. If the text ends without another character
      // the result is npos, which the limit of 3 rules out before rest is indexed.
      size_t digits = rest.find_first_not_of("0123456789");
      bool wellFormed = digits >= 1 && digits <= 3 && digits != std::string_view::npos && rest[digits] == ']';
      int n = wellFormed ? atoi(std::string(rest.substr(0, digits)).c_str()) : -1;
      // A code that the tone columns can carry is refused as well, so a marker cannot become a
      // second way to write an ordinary tone.
      if (!wellFormed || KindOf(n) != ToneKind::other || n >= kToneCodes)
        return r.Fail(pc::kPlanComment, "\"" + other + "\" names no code the tone columns cannot carry");
      *code = n;
    } else {
      // Without a marker the side keeps the value the caller put there, which is how ReadTones
      // tells that none was given.
      continue;
    }
  }
  return true;
}

bool ReadTones(const pc::PlanRow& r, PlanChannel* ch) {
  std::string mode = r.Cell(pc::kPlanTone);
  bool read = true;
  // A blank mode means no tone from the columns: both codes keep their initial 0, and a marker may
  // still set them further down.
  if (mode.empty()) {
  } else if (mode == "Tone") {
    read = ReadCtcss(r, pc::kPlanRToneFreq, &ch->txCode);
  } else if (mode == "TSQL") {
    // With TSQL the one tone is taken from the CToneFreq column and used for both directions;
    // RToneFreq is not looked at.
    read = ReadCtcss(r, pc::kPlanCToneFreq, &ch->txCode);
    ch->rxCode = ch->txCode;
  } else if (mode == "DTCS") {
    read = ReadPolarity(r) && ReadDcs(r, pc::kPlanDtcsCode, &ch->txCode);
    ch->rxCode = ch->txCode;
  } else if (mode == "Cross") {
    // Plans written before the CrossMode column existed mean the one cross
    // mode there was then; a column that is there must say which.
    std::string cross = r.Has(pc::kPlanCrossMode) ? r.Cell(pc::kPlanCrossMode) : pc::kPlanDefaultCrossMode;
    std::string comment = r.Cell(pc::kPlanComment);
    size_t marked = comment.find(kCrossMarker);
    // Stays npos if there is no marker or its closing bracket is missing; in both cases the marker
    // is ignored and the default cross mode stands.
    size_t end = marked == std::string::npos ? marked : comment.find(']', marked);
    std::string markedDcs;
    if (!r.Has(pc::kPlanCrossMode) && end != std::string::npos) {
      // From "[cross Tone->DTCS 023]" this takes "Tone->DTCS 023". The blank then divides it into
      // the mode "Tone->DTCS" and the receive code "023".
      cross = comment.substr(marked + strlen(kCrossMarker), end - marked - strlen(kCrossMarker));
      size_t blank = cross.find(' ');
      if (blank != std::string::npos) {
        markedDcs = cross.substr(blank + 1);
        cross.erase(blank);
      }
    }
    if (cross.empty())
      return r.Fail(pc::kPlanCrossMode, "empty, but a Cross row needs a cross mode (such as Tone->DTCS)");
    size_t arrow = cross.find("->");
    // Without an arrow both sides become "?", which is not a valid side, so the test below rejects
    // the text.
    std::string tx = arrow == std::string::npos ? "?" : cross.substr(0, arrow);
    std::string rx = arrow == std::string::npos ? "?" : cross.substr(arrow + 2);
    auto side = [](const std::string& s) { return s.empty() || s == "Tone" || s == "DTCS"; };
    // One side may be empty, as in "->Tone", but not both, since "->" would be a cross mode
    // without a tone.
    if (!side(tx) || !side(rx) || (tx.empty() && rx.empty()))
      return r.Fail(pc::kPlanCrossMode, "\"" + cross + "\" is not a cross mode of this radio");
    // Only the receive side is given the marker's DCS code, because a transmit code has its place
    // in DtcsCode.
    read = ReadCrossSide(r, tx, pc::kPlanRToneFreq, pc::kPlanDtcsCode, &ch->txCode) &&
           ReadCrossSide(r, rx, pc::kPlanCToneFreq, pc::kPlanRxDtcsCode, &ch->rxCode, &markedDcs);
  } else {
    return r.Fail(pc::kPlanTone, "\"" + mode + "\" is not a tone mode of this radio (blank, Tone, TSQL, DTCS, Cross)");
  }
  if (!read) return false;
  bool sideFree = true;
  PlanChannel marked = *ch;
  // -1 means that no marker was found. A separate copy is used so that the codes from the columns
  // remain available for the conflict check.
  marked.rxCode = marked.txCode = -1;
  if (!ReadMarkers(r, &marked)) return false;
  if (marked.rxCode >= 0) {
    // A marker may fill only a side that the columns left without a tone. Otherwise the row names
    // two tones for one side and is refused below.
    sideFree = ch->rxCode == kToneNone;
    ch->rxCode = marked.rxCode;
  }
  if (marked.txCode >= 0) {
    // The earlier result is kept in the condition, so a free transmit side cannot hide a conflict
    // on receive.
    sideFree = sideFree && ch->txCode == kToneNone;
    ch->txCode = marked.txCode;
  }
  if (!sideFree) return r.Fail(pc::kPlanComment, "a tone marker and the tone columns name the same side");
  return true;
}

ChannelRecord EncodeChannel(const PlanChannel& ch) {
  ChannelRecord record;
  record.SetRxWord(FreqToSynthWord(RxSynthFrequency(ch.rxHz / 1000000.0), record.bytes[kRecRxOpt]));
  // The tone code is added after the frequency word has been made, so the other bits of the option
  // byte are kept. Assigning the code would lose them, and the byte would then decode to another
  // frequency.
  record.bytes[kRecRxOpt] = static_cast<uint8_t>(record.bytes[kRecRxOpt] + ch.rxCode);
  record.SetTxWord(FreqToSynthWord(TxSynthFrequency(ch.txHz / 1000000.0), record.bytes[kRecTxOpt]));
  record.bytes[kRecTxOpt] = static_cast<uint8_t>(record.bytes[kRecTxOpt] + ch.txCode);
  return record;
}

// Takes channels 1 to 16. Record, checksum, image bytes and changed flag have to move together:
// WriteImage sends the bytes of RawImage, and only for channels whose flag is set.
void StoreChannel(int c, const ChannelRecord& record) {
  channelRecords[c] = record;
  channelChecksum[c] = ChannelChecksum(record);
  // Channels count from 1 and image bytes from 0: with six bytes to a record, channel 3 fills
  // RawImage[12] to RawImage[17].
  for (int i = 0; i < kChannelRecordSize; ++i) RawImage[kChannelRecordSize * (c - 1) + i] = record.bytes[i];
  RawImage[kChecksumsStart - 1 + c] = channelChecksum[c];
  channelChanged[c] = true;
}

}  // namespace

namespace {

// What the radio holds in the columns that only describe it: the mode its
// spacing gives and its channel raster as the tuning step.
std::string ModeText() { return spacingCode == '1' ? "NFM" : "FM"; }
std::string TStepText() { return Format("%.2f", frequencyPlan.refStep / 1000.0); }

// The columns an import does not keep: a warning for each value the file
// has there that the radio cannot hold (what the export writes is held).
void WarnDropped(const pc::PlanRow& r, int c, std::vector<CsvProblem>* warnings) {
  auto warn = [&](pc::PlanColumn column, const std::string& why) {
    warnings->push_back({r.row->line, pc::kPlanColumnNames[column], "\"" + r.Cell(column) + "\" not kept: " + why});
  };
  char name[8];
  snprintf(name, sizeof name, "CH%02d", c);
  // The name that export makes up, such as "CH07" for channel 7, is passed over, so a plan that
  // comes back unedited gives no warning.
  if (!r.Cell(pc::kPlanName).empty() && r.Cell(pc::kPlanName) != name) warn(pc::kPlanName, "the radio has no channel names");
  if (!r.Cell(pc::kPlanMode).empty() && r.Cell(pc::kPlanMode) != ModeText())
    warn(pc::kPlanMode, "the channel works in " + ModeText() + ", as the radio's spacing gives");
  double step = 0;
  std::string tstep = r.Cell(pc::kPlanTStep);
  // Compared as numbers to within half a hertz, so "12.5" and "12.50" both match a 12500 Hz
  // raster. Text that is no number is warned about too.
  if (!tstep.empty() && !(pc::ParsePlanNumber(tstep, &step) && std::fabs(step * 1000.0 - frequencyPlan.refStep) < 0.5))
    warn(pc::kPlanTStep, "the radio's channel raster is " + TStepText() + " kHz");
  if (!r.Cell(pc::kPlanPower).empty()) warn(pc::kPlanPower, "the radio has no power setting per channel");
  std::string comment = r.Cell(pc::kPlanComment);
  // Import has already made use of the markers, so they are cut out first; only what the user
  // wrote besides them should lead to a warning.
  for (std::string marker : {"[RX ext]", "[TX ext]"})
    if (size_t at = comment.find(marker); at != std::string::npos) comment.erase(at, marker.size());
  // These markers vary in length and are removed up to their closing bracket. One without a
  // bracket stays and counts as comment text.
  for (const char* side : {"[RX code ", "[TX code ", kCrossMarker}) {
    size_t at = comment.find(side);
    size_t end = at == std::string::npos ? at : comment.find(']', at);
    if (end != std::string::npos) comment.erase(at, end - at + 1);
  }
  if (comment.find_first_not_of(" \t") != std::string::npos) warn(pc::kPlanComment, "the radio keeps no comments");
  for (pc::PlanColumn column : {pc::kPlanUrCall, pc::kPlanRpt1Call, pc::kPlanRpt2Call, pc::kPlanDvCode})
    if (!r.Cell(column).empty()) warn(column, "the radio has no digital voice");
}

// Skip: "" scans, "S" skips, "P" scans with priority elsewhere. True with
// *scanned; false when the value is none of these.
bool ReadSkip(const pc::PlanRow& r, bool* scanned, std::vector<CsvProblem>* warnings) {
  std::string skip = r.Cell(pc::kPlanSkip);
  if (skip != "" && skip != pc::kPlanSkipped && skip != "P")
    return r.Fail(pc::kPlanSkip, "\"" + skip + "\" is not blank, S (skipped by the scan) or P (priority)");
  *scanned = skip != pc::kPlanSkipped;
  auto warn = [&](const std::string& why) {
    warnings->push_back({r.row->line, pc::kPlanColumnNames[pc::kPlanSkip], "\"" + skip + "\" not kept: " + why});
  };
  // Such a radio has no place for the scan list, so the skip is reported as lost; import leaves
  // the mask alone in that case.
  if (!extendedOptions && skip == pc::kPlanSkipped) warn("this radio has no scan list");
  if (extendedOptions && skip == "P") warn("the channel scans; priority channels are options of the radio");
  return true;
}

}  // namespace

std::string ChannelPlanCsv() {
  std::string csv = pc::PlanHeaderLine();
  for (int c = 1; c <= kChannelCount; ++c) {
    // Leaving unused channels out loses nothing, because import clears the channels a plan does
    // not name.
    if (EmptyRecord(channelRecords[c])) continue;
    PlanChannel ch = DecodeChannel(c);
    std::vector<std::string> cells(pc::kPlanColumnCount);
    char name[8];
    snprintf(name, sizeof name, "CH%02d", c);
    cells[pc::kPlanLocation] = std::to_string(c);
    cells[pc::kPlanName] = name;
    ExportFrequencies(ch, cells);
    ExportTones(ch, cells);
    cells[pc::kPlanMode] = ModeText();
    cells[pc::kPlanTStep] = TStepText();
    // Bit c - 1 stands for channel c, so channel 3 is tested with bit 2. A clear bit means the
    // scan skips the channel; without extended options the cell stays blank.
    if (extendedOptions && !(options.scanMask >> (c - 1) & 1)) cells[pc::kPlanSkip] = pc::kPlanSkipped;
    csv += pc::CsvLine(cells);
  }
  return csv;
}

// On false, neither the radio's data nor *warnings has changed. On true, the plan has replaced the
// whole channel list, not just the channels it names.
bool ImportChannelPlanCsv(std::string_view text, const PlanImportOptions& how, CsvProblem* problem,
                          std::vector<CsvProblem>* warnings) {
  // Collected locally, so that a plan refused at a later row does not hand back warnings about
  // rows that were never stored.
  std::vector<CsvProblem> dropped;
  std::vector<pc::CsvRow> rows;
  pc::PlanHeader header;
  if (!pc::ReadPlanTable(text, how.renumber, &rows, &header, problem)) return false;
  // Indexed by channel number; element 0 is not used.
  std::array<bool, kChannelCount + 1> named{};
  std::array<bool, kChannelCount + 1> scanned{};
  std::array<PlanChannel, kChannelCount + 1> plan{};
  int next = 0;
  // Row 0 is the header, so the channels start at row 1.
  for (size_t i = 1; i < rows.size(); ++i) {
    pc::PlanRow r{&rows[i], &header, problem};
    int c = 0;
    if (how.renumber) {
      // With renumbering, file order alone gives the channel number and Location is not read. The
      // seventeenth row stops the import instead of being dropped.
      if (++next > kChannelCount)
        return r.Fail(-1, "a 17th channel: the radio has 16 (--renumber fills them in file order)");
      c = next;
    } else {
      std::string location = r.Cell(pc::kPlanLocation);
      double number = 0;
      if (!pc::ParsePlanNumber(location, &number) || number != std::floor(number) || number < 1 ||
          number > kChannelCount)
        return r.Fail(pc::kPlanLocation, "\"" + location +
                                             "\" is not a channel of this radio (1 to 16); --renumber fills "
                                             "channels 1 to 16 in file order");
      // The test above has already limited the value to a whole number from 1 to 16, so the
      // conversion loses nothing and the number is a valid index.
      c = int(number);
      if (named[c]) return r.Fail(pc::kPlanLocation, "channel " + location + " is named twice");
    }
    named[c] = true;
    if (!ReadFrequencies(r, &plan[c]) || !ReadTones(r, &plan[c]) || !ReadSkip(r, &scanned[c], &dropped)) return false;
    WarnDropped(r, c, &dropped);
  }
  // Channels the file names take their place in the scan list from Skip;
  // the others keep theirs.
  uint16_t mask = options.scanMask;
  for (int c = 1; c <= kChannelCount; ++c) {
    uint16_t bit = static_cast<uint16_t>(1u << (c - 1));
    // For channel 5 the bit is 16: a scanned channel sets it and a skipped one clears it, while
    // the other bits stay as they are.
    if (named[c]) mask = static_cast<uint16_t>(scanned[c] ? mask | bit : mask & ~bit);
    // Unnamed channels that are already empty are not stored again, so they are not marked changed
    // and a later write does not send them.
    if (named[c]) StoreChannel(c, EncodeChannel(plan[c]));
    else if (!EmptyRecord(channelRecords[c])) StoreChannel(c, ChannelRecord{});
  }
  // The option block is marked only when the scan list really differs, since WriteImage sends all
  // eight option words, with a pause after each, once channelChanged[0] is set.
  if (extendedOptions && mask != options.scanMask) {
    options.scanMask = mask;
    RawImage[kOptScanMaskLo] = static_cast<uint8_t>(mask & 0xFF);
    RawImage[kOptScanMaskHi] = static_cast<uint8_t>(mask >> 8);
    channelChanged[0] = true;
  }
  // The caller may pass null if it does not want the warnings; otherwise its list is replaced, not
  // added to.
  if (warnings) *warnings = dropped;
  return true;
}

}  // namespace persprog
