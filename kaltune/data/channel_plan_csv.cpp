/*
 * Writes the channels of the loaded image as a CSV channel plan and reads such a plan back into
 * it. Export loads the channels one after another and fills the plan's columns; what these cannot
 * express goes into Comment as bracketed markers. Import first turns the rows into PlanChannel
 * records, checking their cells, and makes sure that the locations have no gap. Then CheckBand and
 * Commit change bandState and imageState, in that order, because CheckBand still needs the old
 * frequencies. If either fails, ImportChannelPlanCsv puts both states back.
 */
#include "kaltune/data/channel_plan_csv.h"

#include <array>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kaltune/data/field_routines.h"
#include "kaltune/data/field_text.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tones.h"
#include "kaltune/messages/messages.h"

namespace kaltune {

namespace {

using pc::PlanRow;

constexpr int kScanListMessage = 174;  // the scan list choices (field 67)
constexpr int kScanItemWidth = 7;
constexpr int kScanItems = 4;
// Values of the low bits of the set index byte. The fourth choice, 3, is exported as P just like
// 2; the scan marker tells them apart.
constexpr int kScanOff = 0, kScanOn = 1, kScanPriority1 = 2;
constexpr const char* kPriorityScan = "P";
// Offsets in the 14-byte channel record. Each code takes five half-bytes, so it ends in the high
// half of its third byte.
constexpr int kCodeBytes[3] = {2, 6, 10};  // own, group, called
constexpr const char* kCodeMarkers[3] = {"own", "group", "called"};
constexpr int kCodeDigitCount = 5;
// Transmit offsets up to this far are written as "+" or "-", larger ones
// as a split; either way an import gives back the same frequency.
constexpr long kLargestOffsetHz = 10000000;
// Far above every band, yet small enough that hertz, and a frequency and
// an offset added, stay inside the 32 bits the frequency table holds.
constexpr double kLargestMHz = 1000;
// The same 1000 MHz limit in hertz, 64 bits wide to be compared with the sum in ReadFrequencies
// before that is narrowed.
constexpr int64_t kLargestHz = 1000000000;

std::string Format(const char* format, double value) {
  char text[32];
  snprintf(text, sizeof text, format, value);
  return text;
}

// Six decimals keep single hertz: 145012500 becomes 145.012500, which ReadMHz turns back into the
// same number.
std::string MHzText(long hz) { return Format("%.6f", hz / 1000000.0); }

std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The names come from the message file, so import recognises a scan marker only if message 174
// holds the same text as at export.
std::string ScanItem(int k) { return Trimmed(ListItem(MessageText(kScanListMessage), kScanItemWidth, k)); }

// Every digit of a code, the first one too when it makes the code off.
std::string CodeDigits(const uint8_t* bytes) {
  // Even positions take the high half of a byte, odd ones the low half: bytes 12h 34h 50h give
  // entries 1, 2, 3, 4 and 5 of kCodeDigits.
  std::string text;
  for (int i = 0; i < kCodeDigitCount; ++i) {
    uint8_t byte = bytes[i / 2];
    text += kCodeDigits[i % 2 == 0 ? byte >> 4 : byte & 0x0F];
  }
  return text;
}

// A slot of the table can hold a tone or be empty (kNoTone), and an empty slot is still a value of
// its own in the record. IsTone and NamesNoTone keep the two apart; both check the index before
// reading the table.
bool IsTone(int index) { return index >= 0 && index < kToneSlots && ToneCodeTable[index].tenthsOfHz > 0; }
bool NamesNoTone(int index) { return index >= 0 && index < kToneSlots && ToneCodeTable[index].tenthsOfHz == kNoTone; }
std::string ToneHz(int index) { return Format("%.1f", ToneCodeTable[index].tenthsOfHz / 10.0); }

// toneA is the transmit tone, toneB the receive tone. A receive tone alone has no simple mode and
// becomes Cross with "->Tone"; two different tones give "Tone->Tone". ReadTones reverses this.
void ExportTones(int toneA, int toneB, std::vector<std::string>& cells) {
  bool tx = IsTone(toneA), rx = IsTone(toneB);
  cells[pc::kPlanRToneFreq] = tx ? ToneHz(toneA) : pc::kPlanDefaultCtcss;
  cells[pc::kPlanCToneFreq] = rx ? ToneHz(toneB) : pc::kPlanDefaultCtcss;
  cells[pc::kPlanDtcsCode] = cells[pc::kPlanRxDtcsCode] = pc::kPlanDefaultDcs;
  cells[pc::kPlanDtcsPolarity] = pc::kPlanNormalPolarity;
  cells[pc::kPlanCrossMode] = pc::kPlanDefaultCrossMode;
  if (!tx && !rx) cells[pc::kPlanTone] = "";
  else if (tx && !rx) cells[pc::kPlanTone] = "Tone";
  else if (tx && rx && toneA == toneB) cells[pc::kPlanTone] = "TSQL";
  else {
    cells[pc::kPlanTone] = "Cross";
    cells[pc::kPlanCrossMode] = std::string(tx ? "Tone" : "") + "->" + (rx ? "Tone" : "");
  }
}

// Tools that write the older columns drop CrossMode (and read a Cross row
// as Tone->Tone): the marker keeps which side has a tone.
std::string CrossMarker(const std::vector<std::string>& cells) {
  return cells[pc::kPlanTone] == "Cross" ? "[cross " + cells[pc::kPlanCrossMode] + "]" : "";
}

// Receive 145.600000 with transmit 145.000000 gives "-" and 0.600000; for equal frequencies Duplex
// stays blank. Zero means not set: without a receive frequency there is nothing to count an offset
// from, so the transmit frequency is written as a split, the form ReadFrequencies accepts in that
// case.
void ExportFrequencies(long rxHz, long txHz, std::vector<std::string>& cells) {
  cells[pc::kPlanFrequency] = MHzText(rxHz);
  cells[pc::kPlanOffset] = MHzText(0);
  if (txHz == 0) {
    cells[pc::kPlanDuplex] = "off";
  } else if (rxHz == 0 || std::labs(txHz - rxHz) > kLargestOffsetHz) {
    cells[pc::kPlanDuplex] = "split";
    cells[pc::kPlanOffset] = MHzText(txHz);
  } else if (txHz != rxHz) {
    cells[pc::kPlanDuplex] = txHz > rxHz ? "+" : "-";
    cells[pc::kPlanOffset] = MHzText(std::labs(txHz - rxHz));
  }
}

std::string ChannelLine(int c) {
  // Fills workChannel and workPair, from which the line is built, so an export leaves the last
  // channel in the working copies.
  LoadChannel(c);
  const auto& ch = imageState.workChannel;
  std::vector<std::string> cells(pc::kPlanColumnCount);
  cells[pc::kPlanLocation] = std::to_string(c + 1);
  std::string label = LabelText(ch[kChLabel]);
  cells[pc::kPlanName] = label;
  ExportFrequencies(imageState.workPair.slot[1], imageState.workPair.slot[0], cells);
  int toneA = ToneIndexA(ch.data()), toneB = ToneIndexB(ch.data());
  ExportTones(toneA, toneB, cells);
  int scan = ch[kChSetIndex] & kChUncheckedBits;
  cells[pc::kPlanSkip] = scan == kScanOff ? pc::kPlanSkipped : scan >= kScanPriority1 ? kPriorityScan : "";
  cells[pc::kPlanMode] = "FM";
  // From hertz to kilohertz: a step of 12500 is written as 12.50.
  cells[pc::kPlanTStep] = Format("%.2f", bandState.stepInForce / 1000.0);
  std::string comment = "[set " + std::to_string((ch[kChSetIndex] >> kSetIndexShift) + 1) + "][scan " + ScanItem(scan) + "]" +
                        CrossMarker(cells);
  for (int k = 0; k < 3; ++k) comment += std::string("[") + kCodeMarkers[k] + " " + CodeDigits(ch.data() + kCodeBytes[k]) + "]";
  // Keeps the leading blank of a label such as " 5" even if a tool trims the Name cell.
  if (label[0] == ' ' && label[1] != ' ') comment += "[label " + label + "]";
  // In the tone columns an empty slot looks the same as no tone, so its number is kept here for
  // ReadMarkers to restore.
  if (NamesNoTone(toneA)) comment += "[TX tone slot " + std::to_string(toneA) + "]";
  if (NamesNoTone(toneB)) comment += "[RX tone slot " + std::to_string(toneB) + "]";
  cells[pc::kPlanComment] = comment;
  return pc::CsvLine(cells);
}

// ---------------------------------------------------------------- import

struct PlanChannel {
  // Counted from 1; the channel's index in the image is one less.
  int location = 0;
  // Kept so that the checks made after all rows are read can still name the line.
  int line = 0;
  std::array<uint8_t, 14> record{};
  // In hertz; 0 stands for a frequency that is not set.
  int32_t rxHz = 0, txHz = 0;
  bool txFromOffset = false;  // the transmit frequency came from Offset
};

// The record of a channel as a new image has it (NewImage's working
// channel): both offsets not set, both tones off.
std::array<uint8_t, 14> NewChannelRecord() {
  std::array<uint8_t, 14> r{};
  r[kChOffset0High] = r[kChOffset1High] = 0x0F;
  r[kChOffset0Low] = r[kChOffset1Low] = 0xFF;
  SetToneIndexes(r.data(), kToneOff, kToneOff);
  return r;
}

// The text of the marker "[key TEXT]" in a comment; false when absent.
bool Marker(const std::string& comment, const std::string& key, std::string* text) {
  // The blank ends the key, so a longer marker name that begins the same way does not match. In
  // "[set 3][scan 1]" the key "set" gives "3".
  std::string start = "[" + key + " ";
  size_t at = comment.find(start);
  if (at == std::string::npos) return false;
  size_t end = comment.find(']', at + start.size());
  if (end == std::string::npos) return false;
  *text = comment.substr(at + start.size(), end - at - start.size());
  return true;
}

bool ReadWhole(const std::string& text, int low, int high, int* value) {
  // Four digits at most, so atoi cannot overflow; signs, blanks and an empty text are refused.
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = atoi(text.c_str());
  return *value >= low && *value <= high;
}

bool ReadMHz(const PlanRow& r, pc::PlanColumn column, int32_t* hz) {
  double mhz = 0;
  // The limit has to be checked before the conversion to 32 bits. That conversion rounds, because
  // a decimal fraction times 1000000 may come out just below the whole hertz meant.
  if (!pc::ParsePlanNumber(r.Cell(column), &mhz) || mhz > kLargestMHz)
    return r.Fail(column, "\"" + r.Cell(column) + "\" is not a frequency in MHz");
  *hz = static_cast<int32_t>(std::lround(mhz * 1000000.0));
  return true;
}

bool ReadFrequencies(const PlanRow& r, PlanChannel* ch) {
  if (!ReadMHz(r, pc::kPlanFrequency, &ch->rxHz)) return false;
  std::string duplex = r.Cell(pc::kPlanDuplex);
  int32_t offset = 0;
  // Offset is read only for the three duplex values that use it, so leftover text beside a blank
  // or "off" does not stop the import.
  if ((duplex == "+" || duplex == "-" || duplex == "split") && !ReadMHz(r, pc::kPlanOffset, &offset)) return false;
  // Tells CheckBand and Commit which column to name in a problem. With "+" or "-" and offset 0 the
  // transmit frequency equals the receive one, so Frequency is named.
  ch->txFromOffset = duplex == "split" || ((duplex == "+" || duplex == "-") && offset != 0);
  int64_t tx = 0;
  if (duplex.empty()) tx = ch->rxHz;
  else if (duplex == "+") tx = int64_t{ch->rxHz} + offset;
  else if (duplex == "-") tx = int64_t{ch->rxHz} - offset;
  else if (duplex == "split") tx = offset;
  else if (duplex == "off") tx = 0;
  else return r.Fail(pc::kPlanDuplex, "\"" + duplex + "\" is not blank, +, -, split or off");
  if (tx < 0 || (ch->rxHz == 0 && (duplex == "+" || duplex == "-")))
    return r.Fail(pc::kPlanOffset, "the transmit frequency comes out below the band");
  if (tx > kLargestHz) return r.Fail(pc::kPlanOffset, "the transmit frequency comes out above 1000 MHz");
  ch->txHz = static_cast<int32_t>(tx);
  return true;
}

bool ReadTone(const PlanRow& r, pc::PlanColumn column, int* index) {
  std::string text = r.Cell(column);
  double value = 0;
  if (pc::ParsePlanNumber(text, &value)) {
    // The lookup uses one decimal, as ToneHz writes it, so 88.50 is sought as "88.5". The second
    // test accepts the slot found only if it holds that value in tenths, here 885.
    int found = ToneByText(Format("%.1f", value));
    if (IsTone(found) && std::lround(value * 10) == ToneCodeTable[found].tenthsOfHz) {
      *index = found;
      return true;
    }
  }
  return r.Fail(column, "\"" + text + "\" is not a tone of the tone table");
}

bool ReadTones(const PlanRow& r, int* toneA, int* toneB) {
  *toneA = *toneB = kToneOff;
  std::string mode = r.Cell(pc::kPlanTone);
  if (mode.empty()) return true;
  if (mode == "Tone") return ReadTone(r, pc::kPlanRToneFreq, toneA);
  if (mode == "TSQL") {
    if (!ReadTone(r, pc::kPlanCToneFreq, toneA)) return false;
    *toneB = *toneA;
    return true;
  }
  if (mode == "DTCS") return r.Fail(pc::kPlanTone, "this radio has no DCS tones");
  if (mode != "Cross")
    return r.Fail(pc::kPlanTone, "\"" + mode + "\" is not a tone mode of this radio (blank, Tone, TSQL, Cross)");
  std::string cross = pc::kPlanDefaultCrossMode;
  std::string marked;
  // The column wins over the marker; the default is used only when there is neither.
  if (r.Has(pc::kPlanCrossMode)) cross = r.Cell(pc::kPlanCrossMode);
  else if (Marker(r.Cell(pc::kPlanComment), "cross", &marked)) cross = marked;
  // Without an arrow both sides become "?", which the test below refuses. It also refuses a bare
  // "->", which names no tone at all.
  size_t arrow = cross.find("->");
  std::string tx = arrow == std::string::npos ? "?" : cross.substr(0, arrow);
  std::string rx = arrow == std::string::npos ? "?" : cross.substr(arrow + 2);
  if ((tx != "" && tx != "Tone") || (rx != "" && rx != "Tone") || (tx.empty() && rx.empty()))
    return r.Fail(pc::kPlanCrossMode, "\"" + cross + "\" is not a cross mode of this radio (Tone->Tone, Tone->, ->Tone)");
  if (!tx.empty() && !ReadTone(r, pc::kPlanRToneFreq, toneA)) return false;
  return rx.empty() || ReadTone(r, pc::kPlanCToneFreq, toneB);
}

bool ReadLabel(const PlanRow& r, const std::string& comment, uint8_t* byte) {
  std::string label = r.Cell(pc::kPlanName);
  std::string marked;
  // The marker wins over Name, so a new Name in a row that carries a label marker has no effect
  // while the marker stays.
  if (Marker(comment, "label", &marked)) label = marked;
  if (label.size() > 2 || label.find_first_not_of(kLabelChars) != std::string::npos)
    return r.Fail(pc::kPlanName, "\"" + label + "\" is not a channel label: two characters of 0-9, A-D, - and blank");
  *byte = LabelByteOf(label);
  return true;
}

bool ReadMarkers(const PlanRow& r, PlanChannel* ch, int toneA, int toneB) {
  std::string comment = r.Cell(pc::kPlanComment);
  uint8_t* record = ch->record.data();
  if (!ReadLabel(r, comment, &record[kChLabel])) return false;
  std::string text;
  int set = 1;
  // Sets count from 1 in the plan and from 0 in the record. Without a marker the channel gets the
  // first set.
  if (Marker(comment, "set", &text) && !ReadWhole(text, 1, SetCount(), &set))
    return r.Fail(pc::kPlanComment, "[set " + text + "] names no parameter set of the data file (it has " +
                                        std::to_string(SetCount()) + ")");
  int scan = kScanOn;
  // The marker decides whenever it is there; Skip is not even looked at then. An edited Skip cell
  // therefore counts only in a row without a scan marker.
  if (Marker(comment, "scan", &text)) {
    // Stops at the matching choice; scan equal to kScanItems afterwards means that none matched.
    for (scan = 0; scan < kScanItems && ScanItem(scan) != text; ++scan) {
    }
    if (scan == kScanItems) return r.Fail(pc::kPlanComment, "[scan " + text + "] is not a scan list choice");
  } else {
    std::string skip = r.Cell(pc::kPlanSkip);
    if (skip == pc::kPlanSkipped) scan = kScanOff;
    else if (skip == kPriorityScan) scan = kScanPriority1;
    else if (!skip.empty()) return r.Fail(pc::kPlanSkip, "\"" + skip + "\" is not blank, S or P");
  }
  // Puts together what ChannelLine takes apart: the set from bit kSetIndexShift up, the scan
  // choice below it.
  record[kChSetIndex] = static_cast<uint8_t>((set - 1) << kSetIndexShift | scan);
  for (int k = 0; k < 3; ++k) {
    // Without a marker the code keeps the zero bytes from NewChannelRecord.
    if (!Marker(comment, kCodeMarkers[k], &text)) continue;
    if (text != kOffText && (text.size() != kCodeDigitCount || text.find_first_not_of("-0123456789ABCDEF") != std::string::npos))
      return r.Fail(pc::kPlanComment, std::string("[") + kCodeMarkers[k] + " " + text +
                                          "] is not a five-digit code (0-9, A-E, - or F) or OFF");
    StoreCodeText(text, record + kCodeBytes[k]);
  }
  for (int side = 0; side < 2; ++side) {
    int* tone = side == 0 ? &toneA : &toneB;
    if (!Marker(comment, std::string(side == 0 ? "TX" : "RX") + " tone slot", &text)) continue;
    int slot = 0;
    // A marker may only fill a side that the tone columns left off, and only with an empty slot,
    // so the two cannot contradict each other.
    if (!ReadWhole(text, 0, kToneSlots - 1, &slot) || !NamesNoTone(slot) || *tone != kToneOff)
      return r.Fail(pc::kPlanComment, "[" + std::string(side == 0 ? "TX" : "RX") + " tone slot " + text +
                                          "] names no empty tone slot, or the tone columns name one too");
    *tone = slot;
  }
  // Has to come last: the tone slot markers above may still have changed either index.
  SetToneIndexes(record, toneA, toneB);
  return true;
}

// location: the row's number in the file with renumber, else 0 (read it).
bool ReadRow(const PlanRow& r, int location, PlanChannel* ch) {
  ch->line = r.row->line;
  ch->location = location;
  // Only renumbering passes a location in; one read from the file is bounded by ReadWhole below.
  // Either way it stays a valid index for lineOf in ImportChannelPlanCsv.
  if (location > kMaxChannels)
    return r.Fail(-1, "more than " + std::to_string(kMaxChannels) + " rows: a data file holds at most " +
                          std::to_string(kMaxChannels) + " channels");
  if (location == 0 && !ReadWhole(r.Cell(pc::kPlanLocation), 1, kMaxChannels, &ch->location))
    return r.Fail(pc::kPlanLocation, "\"" + r.Cell(pc::kPlanLocation) + "\" is not a channel number from 1 to " +
                                         std::to_string(kMaxChannels) + " (--renumber numbers the rows in order)");
  ch->record = NewChannelRecord();
  int toneA = kToneOff, toneB = kToneOff;
  return ReadFrequencies(r, ch) && ReadTones(r, &toneA, &toneB) && ReadMarkers(r, ch, toneA, toneB);
}

bool AnyFrequencySet() {
  for (int c = 0; c < ChannelCount(); ++c)
    for (int32_t f : imageState.frequencies[static_cast<size_t>(c)].slot)
      if (f >= 1) return true;
  return false;
}

std::string BandText(int b) {
  if (b == kNoBand) return "(none)";
  const BandRecord& band = bandTable.rows[static_cast<size_t>(b)];
  return Format("%.0f", band.value[kBandLow] / 1e6) + " - " + Format("%.0f", band.value[kBandHigh] / 1e6) + " MHz";
}

// Every set frequency in one band: the data file's, or, when it has no
// frequency yet, the band of the plan's first one (as the editor lets the
// first entry choose).
bool CheckBand(const std::vector<PlanChannel>& plan, pc::CsvProblem* problem) {
  // Asks the image as it was before the import, which is why this has to run before Commit
  // replaces the frequencies.
  int band = AnyFrequencySet() ? bandState.currentBand : kNoBand;
  for (const PlanChannel& ch : plan) {
    for (int slot = 0; slot < 2; ++slot) {
      int32_t f = slot == 0 ? ch.txHz : ch.rxHz;
      const char* column = slot == 0 && ch.txFromOffset ? "Offset" : "Frequency";
      // A frequency that is not set belongs to no band.
      if (f < 1) continue;
      int b = BandOfFrequency(f);
      if (b == kNoBand) {
        *problem = {ch.line, column, MHzText(f) + " MHz: " + PlainText(MessageText(131))};
        return false;
      }
      if (band == kNoBand) {
        // From here on the other frequencies are held to this band. Within a row transmit is
        // looked at before receive, so it gets to choose first.
        band = b;
        SelectBand(b);
      }
      if (b != band) {
        *problem = {ch.line, column, MHzText(f) + " MHz lies outside the band " + BandText(band) + " of the data file"};
        return false;
      }
    }
  }
  if (band != kNoBand && band != bandState.currentBand) SelectBand(band);
  return true;
}

std::string PackProblem(uint16_t result) {
  switch (result) {
    case kPackSpreadTooWide: return "the frequencies of a slot lie more than 4094 channel steps apart";
    case kPackBelowZero: return "a frequency lies below the band's offset";
    case kPackAboveRange: return "a frequency is too high for the data file";
    case kPackNoStep: return "the band gives no channel step";
    default: return "the frequencies cannot be stored in a data file";
  }
}

// The plan into the image; then the frequencies must pack and come back
// as they were given when the data file is loaded again, whose band follows
// its lowest transmit frequency (header byte 21).
bool Commit(const std::vector<PlanChannel>& plan, pc::CsvProblem* problem) {
  imageState.image[kHdrChannelCount] = static_cast<uint8_t>(plan.size());
  imageState.workHeader[kHdrChannelCount] = static_cast<uint8_t>(plan.size());
  for (const PlanChannel& ch : plan) {
    // The caller has checked that the locations are exactly 1 to plan.size(), in whatever order
    // the rows came, so each index below the new count is filled once.
    size_t c = static_cast<size_t>(ch.location - 1);
    std::copy(ch.record.begin(), ch.record.end(), imageState.image.begin() + ChannelOffset(static_cast<int>(c)));
    imageState.frequencies[c] = {{ch.txHz, ch.rxHz}};
  }
  if (uint16_t result = PackFrequencies(kCodingFile)) {
    *problem = {0, "Frequency", PackProblem(result)};
    return false;
  }
  int band = bandState.currentBand;
  // Goes through the same step as a load, so the tests below see the band and the frequencies that
  // the saved data would give.
  BandAfterLoad();
  if (bandState.currentBand != band) {
    *problem = {0, "Frequency", "the data file would load in the band " + BandText(bandState.currentBand) +
                                    " instead of " + BandText(band) + ": its band follows the lowest transmit frequency"};
    return false;
  }
  for (const PlanChannel& ch : plan) {
    const FrequencyPair& back = imageState.frequencies[static_cast<size_t>(ch.location - 1)];
    for (int slot = 0; slot < 2; ++slot) {
      int32_t given = slot == 0 ? ch.txHz : ch.rxHz;
      // Compared to the hertz: a frequency that packing could not keep exactly is refused, not
      // quietly moved.
      if (back.slot[slot] == given) continue;
      const char* column = slot == 0 && ch.txFromOffset ? "Offset" : "Frequency";
      *problem = {ch.line, column, MHzText(given) + " MHz is not on the channel step of " +
                                       Format("%.3f", bandState.stepInForce / 1000.0) + " kHz"};
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ChannelPlanCsv() {
  std::string csv = pc::PlanHeaderLine();
  for (int c = 0; c < ChannelCount(); ++c) csv += ChannelLine(c);
  return csv;
}

bool ImportChannelPlanCsv(std::string_view csv, pc::CsvProblem* problem, bool renumber) {
  std::vector<pc::CsvRow> rows;
  pc::PlanHeader header;
  if (!pc::ReadPlanTable(csv, renumber, &rows, &header, problem)) return false;
  std::vector<PlanChannel> plan;
  std::vector<int> lineOf(kMaxChannels + 1, 0);
  // Row 0 is the header, so with renumber the first data row becomes channel 1.
  for (size_t i = 1; i < rows.size(); ++i) {
    PlanRow r{&rows[i], &header, problem};
    PlanChannel ch;
    if (!ReadRow(r, renumber ? static_cast<int>(i) : 0, &ch)) return false;
    // An entry of 0 means the channel has not been seen yet; otherwise it is the line that gave
    // it, for the message.
    if (lineOf[static_cast<size_t>(ch.location)] != 0)
      return r.Fail(pc::kPlanLocation, "channel " + std::to_string(ch.location) + " is given twice (also on line " +
                                           std::to_string(lineOf[static_cast<size_t>(ch.location)]) + ")");
    lineOf[static_cast<size_t>(ch.location)] = ch.line;
    plan.push_back(ch);
  }
  if (plan.empty()) {
    *problem = {1, "", "the plan has no channels: a data file holds at least one"};
    return false;
  }
  // The locations are all different by now, so if 1 to plan.size() are present none can lie above.
  // Rows for 1, 2 and 4 make three channels, and 3 is found missing.
  for (size_t n = 1; n <= plan.size(); ++n) {
    if (lineOf[n] != 0) continue;
    *problem = {0, "Location", "channel " + std::to_string(n) + " is missing: the locations run from 1 to " +
                                   std::to_string(plan.size()) + " without a gap"};
    return false;
  }
  // Taken before CheckBand, which may select a band for an early row and still fail on a later
  // one. Commit can also fail after it has filled the image, so both copies are needed to undo a
  // refused plan.
  ImageState before = imageState;
  BandState band = bandState;
  if (!CheckBand(plan, problem) || !Commit(plan, problem)) {
    imageState = before;
    bandState = band;
    return false;
  }
  return true;  // channel 0 current and loaded, as after a load
}

}  // namespace kaltune
