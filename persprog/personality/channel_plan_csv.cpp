/*
 * Turns the working channel records into CSV and back, with a small struct of hertz and tone codes
 * as the form in between. Export decodes each record that is not empty and lets a frequency and a
 * tone step fill one array of cells, which becomes a line. Import splits the text into rows, maps
 * header names to cell positions and reads each row through a shared reader that reports the first
 * bad cell. The results gather in a local plan, and the shared channel state is written only after
 * the last row has passed.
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

// The order must match the Column enumerators, which index this table, the export cells and the
// header index alike. The last four names have no enumerator because no code fills or reads them;
// they go out as blank cells.
constexpr const char* kColumns[] = {
    "Location", "Name",     "Frequency", "Duplex", "Offset", "Tone",    "rToneFreq",
    "cToneFreq", "DtcsCode", "DtcsPolarity", "RxDtcsCode", "CrossMode", "Mode", "TStep",
    "Skip",     "Power",    "Comment",   "URCALL", "RPT1CALL", "RPT2CALL", "DVCODE",
};
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];
enum Column : int {
  kLocation, kName, kFrequency, kDuplex, kOffset, kToneMode, kRToneFreq, kCToneFreq, kDtcsCode,
  kDtcsPolarity, kRxDtcsCode, kCrossMode, kMode, kTStep, kSkip, kPower, kComment,
};

// What other tools write in the tone columns a channel does not use.
constexpr const char* kDefaultCtcss = "88.5";
constexpr const char* kDefaultDcs = "023";
constexpr const char* kNormalPolarity = "NN";
// Transmit offsets up to this far are written as "+" or "-", larger ones
// as a split; either way an import gives back the same frequency.
constexpr long kLargestOffsetHz = 10000000;

// One side of a channel's tone: the tone code, and what it is.
enum class ToneKind { none, ctcss, dcs, other };

// A code outside both ranges, the external tone among them, counts as "other": export moves it
// into a comment marker, and import takes it only from there.
ToneKind KindOf(int code) {
  if (code == kToneNone) return ToneKind::none;
  if (code >= kFirstCtcss && code <= kLastCtcss) return ToneKind::ctcss;
  if (code >= kFirstDcs && code <= kLastDcs) return ToneKind::dcs;
  return ToneKind::other;
}

std::string Format(const char* format, double value) {
  char text[32];
  snprintf(text, sizeof text, format, value);
  return text;
}

// Six decimals resolve single hertz, so rounding the text back in ReadMHz gives the same number:
// 145512500 becomes "145.512500" and returns as 145512500.
std::string MHzText(long hz) { return Format("%.6f", hz / 1000000.0); }
std::string CtcssText(int code) { return Format("%.1f", ToneTable[code]); }
// The table holds a DCS code as the number its digits spell in decimal, so 23 is printed as "023".
// ReadDcs relies on the same convention.
std::string DcsText(int code) {
  char text[8];
  snprintf(text, sizeof text, "%03ld", std::lround(ToneTable[code]));
  return text;
}

// The decoded channel: frequencies in Hz (0 = not set) and tone codes.
struct PlanChannel {
  long rxHz = 0, txHz = 0;
  int rxCode = 0, txCode = 0;
};

// Undoes EncodeChannel: the divider words go back to hertz, the receive side is moved by the
// intermediate frequency, and the tone codes are masked out of the option bytes, whose bit 7
// belongs to the divider.
PlanChannel DecodeChannel(int c) {
  const ChannelRecord& record = channelRecords[c];
  PlanChannel ch;
  double f = SynthWordToFreq(record.RxWord(), record.bytes[kRecRxOpt]);
  double r = frequencyPlan.highSideIF ? f - IF_OFFSET : f + IF_OFFSET;
  // A cleared receive word gives f = 0, so r is exactly 21400000 or -21400000 depending on the
  // side. The strict comparison leaves both as 0, not set.
  if (r > IF_OFFSET) ch.rxHz = std::lround(r);
  double t = SynthWordToFreq(record.TxWord(), record.bytes[kRecTxOpt]);
  if (t > 0) ch.txHz = std::lround(t);
  ch.rxCode = record.bytes[kRecRxOpt] & kOptToneMask;
  ch.txCode = record.bytes[kRecTxOpt] & kOptToneMask;
  return ch;
}

bool EmptyRecord(const ChannelRecord& record) {
  for (uint8_t b : record.bytes)
    if (b != 0) return false;
  return true;
}

// Tone mode, the four tone value columns, CrossMode and the comment
// markers of one channel.
void ExportTones(const PlanChannel& ch, std::array<std::string, kColumnCount>& cells) {
  ToneKind rx = KindOf(ch.rxCode), tx = KindOf(ch.txCode);
  // The columns a channel does not use still get ordinary values. Import looks only at the columns
  // its tone mode calls for, so these fillers never become a tone.
  cells[kRToneFreq] = cells[kCToneFreq] = kDefaultCtcss;
  cells[kDtcsCode] = cells[kRxDtcsCode] = kDefaultDcs;
  cells[kDtcsPolarity] = kNormalPolarity;
  cells[kCrossMode] = "Tone->Tone";
  if (tx == ToneKind::ctcss) cells[kRToneFreq] = CtcssText(ch.txCode);
  if (rx == ToneKind::ctcss) cells[kCToneFreq] = CtcssText(ch.rxCode);
  if (tx == ToneKind::dcs) cells[kDtcsCode] = DcsText(ch.txCode);
  if (rx == ToneKind::dcs) cells[kRxDtcsCode] = DcsText(ch.rxCode);
  auto part = [](ToneKind kind) { return kind == ToneKind::ctcss ? "Tone" : kind == ToneKind::dcs ? "DTCS" : ""; };
  // A side the columns cannot express is shown as no tone, and its marker below restores it. CTCSS
  // sent with the external tone received thus becomes mode "Tone" plus "[RX ext]".
  ToneKind txShown = tx == ToneKind::other ? ToneKind::none : tx;
  ToneKind rxShown = rx == ToneKind::other ? ToneKind::none : rx;
  if (txShown == ToneKind::none && rxShown == ToneKind::none) {
    cells[kToneMode] = "";
  } else if (txShown == ToneKind::ctcss && rxShown == ToneKind::none) {
    cells[kToneMode] = "Tone";
  } else if (txShown == ToneKind::ctcss && rxShown == ToneKind::ctcss && ch.txCode == ch.rxCode) {
    cells[kToneMode] = "TSQL";
  } else if (txShown == ToneKind::dcs && rxShown == ToneKind::dcs && ch.txCode == ch.rxCode) {
    cells[kToneMode] = "DTCS";
  } else {
    // Covers what the simple modes cannot say: different tones on the two sides, mixed kinds, or a
    // received tone alone, which comes out as "->Tone".
    cells[kToneMode] = "Cross";
    cells[kCrossMode] = std::string(part(txShown)) + "->" + part(rxShown);
  }
  // Codes the columns cannot carry (the external tone) travel in Comment.
  auto marker = [](const char* side, int code) {
    return code == kToneExternal ? std::string("[") + side + " ext]"
                                 : std::string("[") + side + " code " + std::to_string(code) + "]";
  };
  if (rx == ToneKind::other) cells[kComment] += marker("RX", ch.rxCode);
  if (tx == ToneKind::other) cells[kComment] += marker("TX", ch.txCode);
}

// The order of the cases matters. A zero on either side is handled first, since an offset from 0
// would be meaningless and a blank Duplex would import as transmitting on the receive frequency.
// With 145.6 MHz received and 145.0 sent, the cells are "-" and "0.600000".
void ExportFrequencies(const PlanChannel& ch, std::array<std::string, kColumnCount>& cells) {
  cells[kFrequency] = MHzText(ch.rxHz);
  if (ch.rxHz == 0) {
    cells[kDuplex] = "split";
    cells[kOffset] = MHzText(ch.txHz);
  } else if (ch.txHz == 0) {
    cells[kDuplex] = "off";
    cells[kOffset] = MHzText(0);
  } else if (ch.txHz == ch.rxHz) {
    cells[kDuplex] = "";
    cells[kOffset] = MHzText(0);
  } else if (std::labs(ch.txHz - ch.rxHz) <= kLargestOffsetHz) {
    cells[kDuplex] = ch.txHz > ch.rxHz ? "+" : "-";
    cells[kOffset] = MHzText(std::labs(ch.txHz - ch.rxHz));
  } else {
    cells[kDuplex] = "split";
    cells[kOffset] = MHzText(ch.txHz);
  }
}

// Quotes a cell only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b is written as "a""b".
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string CsvLine(const std::string* cells, int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += (i ? "," : "") + CsvCell(cells[i]);
  return line + "\r\n";
}

// ---------------------------------------------------------------- import

struct CsvRow {
  int line = 0;
  std::vector<std::string> cells;
};

// RFC 4180 fields: commas, double quotes with "" inside, CRLF or LF; a
// byte-order mark before the header and blank lines are skipped.
bool ParseCsv(std::string_view text, std::vector<CsvRow>* rows, CsvProblem* problem) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  CsvRow row;
  std::string cell;
  int line = 1;
  row.line = 1;
  bool quoted = false, wasQuoted = false;
  auto endRow = [&] {
    row.cells.push_back(cell);
    // A lone empty cell is a blank line, unless it was written as "", which counts as a real row
    // with one empty cell.
    bool blank = row.cells.size() == 1 && row.cells[0].empty() && !wasQuoted;
    if (!blank) rows->push_back(row);
    row = CsvRow{};
    cell.clear();
    wasQuoted = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // The doubled quote must be tested before the single one, or the first of the pair would end
      // the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        // Line breaks inside quotes stay in the cell but are still counted, so later problems name
        // the right line of the file.
        if (c == '\n') ++line;
        cell += c;
      }
      continue;
    }
    // A quote opens a quoted field only at the start of a cell; further in, it is kept as an
    // ordinary character.
    if (c == '"' && cell.empty()) {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      row.cells.push_back(cell);
      cell.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRow();
      row.line = ++line;
    } else {
      cell += c;
    }
  }
  if (quoted) {
    *problem = {line, "", "a quoted field does not end"};
    return false;
  }
  // The last row may lack a line end. Without this test, a text that does end in one would produce
  // an extra row.
  if (!cell.empty() || !row.cells.empty() || wasQuoted) endRow();
  return true;
}

std::string Trimmed(std::string_view text) {
  size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return "";
  size_t b = text.find_last_not_of(" \t");
  return std::string(text.substr(a, b - a + 1));
}

// A number as the editor's fields take one: digits with at most one
// point. No sign, exponent, hexadecimal or "inf", which strtod alone
// would read (so "0x96" would come in as 150 MHz).
bool ParseNumber(const std::string& text, double* value) {
  // The size comparison refuses text without a digit: "" has 0 characters and 0 points, "." has 1
  // of each.
  size_t points = std::count(text.begin(), text.end(), '.');
  if (text.find_first_not_of("0123456789.") != std::string::npos || points > 1 || text.size() == points) return false;
  char* end = nullptr;
  *value = strtod(text.c_str(), &end);
  // A very long run of digits overflows strtod to infinity, which the finite test turns away.
  return end != nullptr && *end == 0 && std::isfinite(*value);
}

// Reads one row's cells by column name; missing columns are "".
struct RowReader {
  const CsvRow* row;
  const std::array<int, kColumnCount>* index;
  CsvProblem* problem;
  // A column the header lacks and a row that is too short both read as "", so optional columns
  // need no special handling by the readers.
  std::string Cell(int column) const {
    int i = (*index)[column];
    return i >= 0 && size_t(i) < row->cells.size() ? Trimmed(row->cells[i]) : "";
  }
  // Returns false so that a reader can record the problem and leave in one statement. A column of
  // -1 means the row as a whole.
  bool Fail(int column, const std::string& reason) const {
    *problem = {row->line, column >= 0 ? kColumns[column] : "", reason};
    return false;
  }
};

// Far above any band, yet small enough that hertz and their sums and
// differences stay exact in a long.
constexpr double kLargestMHz = 1e6;

// An empty cell is refused, not taken as 0; a side that is not used has to say "0".
bool ReadMHz(const RowReader& r, int column, long* hz) {
  double mhz = 0;
  if (!ParseNumber(r.Cell(column), &mhz) || mhz < 0 || mhz > kLargestMHz)
    return r.Fail(column, "\"" + r.Cell(column) + "\" is not a frequency in MHz");
  *hz = std::lround(mhz * 1000000.0);
  return true;
}

// Zero passes as a cleared side. The column given is the one to blame in the message, which for a
// transmit frequency is not always where the value itself stands.
bool CheckFrequency(const RowReader& r, int column, long hz, const char* what) {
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
  return true;
}

// Offset is read only for the three Duplex values that use it, so leftovers in that column do no
// harm on simplex or receive-only rows. "+" with 145.0 and 0.6 gives 145600000 Hz, which then has
// to pass the band and raster check on its own.
bool ReadFrequencies(const RowReader& r, PlanChannel* ch) {
  if (!ReadMHz(r, kFrequency, &ch->rxHz)) return false;
  std::string duplex = r.Cell(kDuplex);
  long offset = 0;
  if (duplex == "+" || duplex == "-" || duplex == "split") {
    if (!ReadMHz(r, kOffset, &offset)) return false;
  }
  if (duplex.empty()) ch->txHz = ch->rxHz;
  else if (duplex == "+") ch->txHz = ch->rxHz + offset;
  else if (duplex == "-") ch->txHz = ch->rxHz - offset;
  else if (duplex == "split") ch->txHz = offset;
  else if (duplex == "off") ch->txHz = 0;
  else return r.Fail(kDuplex, "\"" + duplex + "\" is not blank, +, -, split or off");
  if (ch->txHz < 0) return r.Fail(kOffset, "the transmit frequency comes out below 0");
  return CheckFrequency(r, kFrequency, ch->rxHz, "receive frequency") &&
         CheckFrequency(r, duplex == "+" || duplex == "-" || duplex == "split" ? kOffset : kFrequency, ch->txHz,
                        "transmit frequency");
}

bool ReadCtcss(const RowReader& r, int column, int* code) {
  double value = 0;
  std::string text = r.Cell(column);
  if (ParseNumber(text, &value)) {
    // CTCSS tones and DCS codes share one table, so the kind of the code found is checked as well;
    // otherwise a DCS entry could pass as a CTCSS tone.
    int c = ToneCodeOf(value);
    if (KindOf(c) == ToneKind::ctcss) {
      *code = c;
      return true;
    }
  }
  return r.Fail(column, "\"" + text + "\" is not a CTCSS tone of this radio");
}

bool ReadDcs(const RowReader& r, int column, int* code) {
  std::string text = r.Cell(column);
  // One to three octal digits, so "23" is taken like "023", while "089" is refused before any
  // lookup.
  bool octal = !text.empty() && text.size() <= 3 && text.find_first_not_of("01234567") == std::string::npos;
  if (octal) {
    // atoi reads decimal even with a leading zero: "023" gives 23, the form the table uses.
    int c = ToneCodeOf(atoi(text.c_str()));
    if (KindOf(c) == ToneKind::dcs) {
      *code = c;
      return true;
    }
  }
  return r.Fail(column, "\"" + text + "\" is not a DCS code of this radio");
}

// Called only when a DCS code is really read, so a CTCSS or toneless row may carry any polarity
// text.
bool ReadPolarity(const RowReader& r) {
  std::string polarity = r.Cell(kDtcsPolarity);
  if (polarity.empty() || polarity == kNormalPolarity) return true;
  return r.Fail(kDtcsPolarity, "\"" + polarity + "\": this radio has normal DCS polarity only (NN)");
}

// One side of a cross mode, already known to be "", "Tone" or "DTCS".
bool ReadCrossSide(const RowReader& r, const std::string& side, int toneColumn, int dcsColumn, int* code) {
  if (side.empty()) return true;
  if (side == "Tone") return ReadCtcss(r, toneColumn, code);
  return ReadPolarity(r) && ReadDcs(r, dcsColumn, code);
}

// Comment markers "[RX ext]", "[TX code N]" for codes the columns lack.
bool ReadMarkers(const RowReader& r, PlanChannel* ch) {
  std::string comment = r.Cell(kComment);
  for (const char* side : {"RX", "TX"}) {
    int* code = std::strcmp(side, "RX") == 0 ? &ch->rxCode : &ch->txCode;
    std::string ext = std::string("[") + side + " ext]";
    std::string other = std::string("[") + side + " code ";
    if (comment.find(ext) != std::string::npos) {
      *code = kToneExternal;
    } else if (size_t at = comment.find(other); at != std::string::npos) {
      // One to three digits and the bracket: no sign, and no number so
      // long that it wraps round into a code.
      std::string_view rest = std::string_view(comment).substr(at + other.size());
      size_t digits = rest.find_first_not_of("0123456789");
      // When the digits run to the end of the comment, digits is npos and fails the upper limit,
      // so rest[digits] is never read out of range.
      bool wellFormed = digits >= 1 && digits <= 3 && digits != std::string_view::npos && rest[digits] == ']';
      int n = wellFormed ? atoi(std::string(rest.substr(0, digits)).c_str()) : -1;
      // A code the tone columns can carry is refused here, as is "no tone", so each tone has a
      // single way to be written. A malformed marker fails the row; it is not passed over as plain
      // comment text.
      if (!wellFormed || KindOf(n) != ToneKind::other || n >= kToneCodes)
        return r.Fail(kComment, "\"" + other + "\" names no code the tone columns cannot carry");
      *code = n;
    } else {
      continue;
    }
  }
  return true;
}

// Takes the tones from the columns first and the comment markers second, then requires that no
// side was given by both. The channel may be partly filled on failure, which is harmless because
// the import drops its whole plan.
bool ReadTones(const RowReader& r, PlanChannel* ch) {
  std::string mode = r.Cell(kToneMode);
  bool read = true;
  if (mode.empty()) {
  } else if (mode == "Tone") {
    read = ReadCtcss(r, kRToneFreq, &ch->txCode);
  } else if (mode == "TSQL") {
    // One CTCSS tone for both ways comes from cToneFreq, although "Tone" mode sends the one in
    // rToneFreq.
    read = ReadCtcss(r, kCToneFreq, &ch->txCode);
    ch->rxCode = ch->txCode;
  } else if (mode == "DTCS") {
    read = ReadPolarity(r) && ReadDcs(r, kDtcsCode, &ch->txCode);
    ch->rxCode = ch->txCode;
  } else if (mode == "Cross") {
    std::string cross = r.Cell(kCrossMode);
    size_t arrow = cross.find("->");
    // Without an arrow both sides become "?", which the side test below refuses, so the two
    // mistakes share one message.
    std::string tx = arrow == std::string::npos ? "?" : cross.substr(0, arrow);
    std::string rx = arrow == std::string::npos ? "?" : cross.substr(arrow + 2);
    auto side = [](const std::string& s) { return s.empty() || s == "Tone" || s == "DTCS"; };
    if (!side(tx) || !side(rx) || (tx.empty() && rx.empty()))
      return r.Fail(kCrossMode, "\"" + cross + "\" is not a cross mode of this radio");
    read = ReadCrossSide(r, tx, kRToneFreq, kDtcsCode, &ch->txCode) &&
           ReadCrossSide(r, rx, kCToneFreq, kRxDtcsCode, &ch->rxCode);
  } else {
    return r.Fail(kToneMode, "\"" + mode + "\" is not a tone mode of this radio (blank, Tone, TSQL, DTCS, Cross)");
  }
  if (!read) return false;
  bool sideFree = true;
  PlanChannel marked = *ch;
  // -1 stands for "no marker", which keeps a missing marker apart from every real code.
  marked.rxCode = marked.txCode = -1;
  if (!ReadMarkers(r, &marked)) return false;
  if (marked.rxCode >= 0) {
    sideFree = ch->rxCode == kToneNone;
    ch->rxCode = marked.rxCode;
  }
  if (marked.txCode >= 0) {
    sideFree = sideFree && ch->txCode == kToneNone;
    ch->txCode = marked.txCode;
  }
  if (!sideFree) return r.Fail(kComment, "a tone marker and the tone columns name the same side");
  return true;
}

// Names match in any case and column order, and unknown headers are ignored. If a name occurs
// twice, the first one counts.
bool HeaderIndex(const CsvRow& header, std::array<int, kColumnCount>* index, CsvProblem* problem) {
  index->fill(-1);
  for (size_t i = 0; i < header.cells.size(); ++i) {
    std::string name = Trimmed(header.cells[i]);
    for (int c = 0; c < kColumnCount; ++c)
      if (strcasecmp(name.c_str(), kColumns[c]) == 0 && (*index)[c] < 0) (*index)[c] = int(i);
  }
  for (int required : {kLocation, kFrequency}) {
    if ((*index)[required] < 0) {
      *problem = {header.line, kColumns[required], "the header has no " + std::string(kColumns[required]) + " column"};
      return false;
    }
  }
  return true;
}

ChannelRecord EncodeChannel(const PlanChannel& ch) {
  ChannelRecord record;
  record.SetRxWord(FreqToSynthWord(RxSynthFrequency(ch.rxHz / 1000000.0), record.bytes[kRecRxOpt]));
  // FreqToSynthWord may just have set bit 7 of this byte, so the tone code is added to it; a plain
  // assignment would lose the top bit of N. The divider word therefore has to come first.
  record.bytes[kRecRxOpt] = static_cast<uint8_t>(record.bytes[kRecRxOpt] + ch.rxCode);
  record.SetTxWord(FreqToSynthWord(TxSynthFrequency(ch.txHz / 1000000.0), record.bytes[kRecTxOpt]));
  record.bytes[kRecTxOpt] = static_cast<uint8_t>(record.bytes[kRecTxOpt] + ch.txCode);
  return record;
}

// The one place where an import changes shared state: record, checksum, both of their image bytes
// and the changed flag are written together so they cannot drift apart.
void StoreChannel(int c, const ChannelRecord& record) {
  channelRecords[c] = record;
  channelChecksum[c] = ChannelChecksum(record);
  for (int i = 0; i < kChannelRecordSize; ++i) RawImage[kChannelRecordSize * (c - 1) + i] = record.bytes[i];
  // Channels count from 1, so channel 1 has its checksum at kChecksumsStart, just as its record
  // starts at image byte 0.
  RawImage[kChecksumsStart - 1 + c] = channelChecksum[c];
  channelChanged[c] = true;
}

}  // namespace

std::string ChannelPlanCsv() {
  std::string csv = CsvLine(std::vector<std::string>(std::begin(kColumns), std::end(kColumns)).data(), kColumnCount);
  for (int c = 1; c <= kChannelCount; ++c) {
    // A channel without a line here is one the import finds unnamed, and it leaves that channel
    // alone if it is still empty.
    if (EmptyRecord(channelRecords[c])) continue;
    PlanChannel ch = DecodeChannel(c);
    std::array<std::string, kColumnCount> cells;
    char name[8];
    snprintf(name, sizeof name, "CH%02d", c);
    cells[kLocation] = std::to_string(c);
    cells[kName] = name;
    ExportFrequencies(ch, cells);
    ExportTones(ch, cells);
    cells[kMode] = spacingCode == '1' ? "NFM" : "FM";
    cells[kTStep] = Format("%.2f", frequencyPlan.refStep / 1000.0);
    csv += CsvLine(cells.data(), kColumnCount);
  }
  return csv;
}

bool ImportChannelPlanCsv(std::string_view text, CsvProblem* problem) {
  std::vector<CsvRow> rows;
  if (!ParseCsv(text, &rows, problem)) return false;
  if (rows.empty()) {
    *problem = {1, "", "the file is empty: no header"};
    return false;
  }
  std::array<int, kColumnCount> index;
  if (!HeaderIndex(rows[0], &index, problem)) return false;
  // Slot 0 is unused, so channel numbers index both arrays directly.
  std::array<bool, kChannelCount + 1> named{};
  std::array<PlanChannel, kChannelCount + 1> plan{};
  for (size_t i = 1; i < rows.size(); ++i) {
    RowReader r{&rows[i], &index, problem};
    std::string location = r.Cell(kLocation);
    double number = 0;
    // The range is checked before the conversion to int. "1.0" and "01" both mean channel 1 and
    // count as the same name twice; "1.5" is refused.
    if (!ParseNumber(location, &number) || number != std::floor(number) || number < 1 || number > kChannelCount)
      return r.Fail(kLocation, "\"" + location + "\" is not a channel of this radio (1 to 16)");
    int c = int(number);
    if (named[c]) return r.Fail(kLocation, "channel " + location + " is named twice");
    named[c] = true;
    if (!ReadFrequencies(r, &plan[c]) || !ReadTones(r, &plan[c])) return false;
  }
  // Nothing can fail from here on. An unnamed channel that is already empty is skipped, so it is
  // not marked changed and its checksum is not rewritten.
  for (int c = 1; c <= kChannelCount; ++c) {
    if (named[c]) StoreChannel(c, EncodeChannel(plan[c]));
    else if (!EmptyRecord(channelRecords[c])) StoreChannel(c, ChannelRecord{});
  }
  return true;
}

}  // namespace persprog
