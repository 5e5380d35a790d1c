#include "kaltune/data/frequency_coding.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kaltune/config/config.h"
#include "kaltune/data/parameter_editor.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/windows.h"

namespace kaltune {

BandState bandState;
bool firmwareFlag = false;

namespace {

constexpr int kOffBandMessage = 131;
constexpr int kBandChangeMessage = 132;
constexpr int kBandQuestionHelpLine = 94;  // Y, N or Esc
constexpr int kFieldColumn = 24;
constexpr int kFrequencyWidth = 9;
constexpr uint8_t kStepChoiceShift = 6;
constexpr int kSlots = 2;
constexpr int64_t kLowestStart = 131071;

// Header byte of a slot's base, channel bytes of its offset.
int BaseByte(int slot) { return slot == 0 ? kHdrBaseSlot0 : kHdrBaseSlot1; }
int OffsetHighByte(int slot) { return slot == 0 ? kChOffset0High : kChOffset1High; }
int OffsetLowByte(int slot) { return slot == 0 ? kChOffset0Low : kChOffset1Low; }

int64_t Unit(int coding) { return coding == kCodingUnit256 ? 256 : 512; }

bool ValidCoding(int coding) { return coding >= kCodingFile && coding <= kCodingUnit512; }

bool IsSet(int32_t f) { return f >= 1; }

const BandRecord* BandRow(int b) {
  if (b < 0 || b >= bandTable.count) return nullptr;
  return &bandTable.rows[static_cast<size_t>(b)];
}

int StepColumn(uint8_t headerByte6) {
  int choice = (headerByte6 & kStepChoiceMask) >> kStepChoiceShift;
  return kBandStep0 + std::min(choice, 2);
}

// Nearest integer, halves away from zero.
int64_t RoundedDivide(int64_t a, int64_t b) {
  int64_t q = a / b;
  int64_t r = a % b;
  if (2 * (r < 0 ? -r : r) >= b) q += (a < 0) ? -1 : 1;
  return q;
}

bool InShiftedRange(int64_t f) { return f > kShiftedLow && f < kShiftedHigh; }

// Slot 1 is packed with the offset added inside the shifted range and
// taken away elsewhere, so one stored value g (raw times step) can stand
// for g + offset or for g - offset. The shifted reading wins when it lies
// in the shifted range and in the band in force; packing refuses every
// frequency that this rule would read back as another one.
bool Slot1ReadsShifted(int64_t g) {
  const BandRecord* band = BandRow(bandState.bandInForce);
  if (band == nullptr) return false;
  int64_t shifted = g - bandState.offsetInForce;
  return InShiftedRange(shifted) && shifted >= band->value[kBandLow] && shifted <= band->value[kBandHigh];
}

// The frequency a stored slot value (raw times step, before any coding)
// reads back as; below 1 Hz or beyond 32 bits it reads as not set.
int64_t ReadBack(int64_t g, int slot) {
  if (slot == 0) return g;
  return Slot1ReadsShifted(g) ? g - bandState.offsetInForce : g + bandState.offsetInForce;
}

bool Readable(int64_t f) { return f >= 1 && f <= INT32_MAX; }

// Bit 6 of a coding-2 raw value is always 0: the value is spread round it.
int64_t InsertGapBit(int64_t raw) { return ((raw & 0xFFC0) << 1) | (raw & 0x3F); }
int64_t RemoveGapBit(int64_t raw) { return (raw & 0x3F) | ((raw >> 1) & 0xFFC0); }

struct PackedSlot {
  uint8_t base = kBaseOfNothing;
  uint16_t offset[256] = {};
};

// Raw value of a set frequency in slot s; a PackResult on failure.
uint16_t RawValue(int32_t f, int slot, int coding, int64_t* raw) {
  if (bandState.stepInForce <= 0) return kPackNoStep;
  int64_t shifted = f;
  if (slot == 1) shifted = InShiftedRange(f) ? shifted + bandState.offsetInForce : shifted - bandState.offsetInForce;
  int64_t plain = RoundedDivide(shifted, bandState.stepInForce);
  if (plain < 0) return kPackBelowZero;
  // What unpacking will make of it must be f, to the nearest step: not a
  // frequency of the other slot-1 reading, nor one that reads as not set.
  int64_t back = ReadBack(plain * bandState.stepInForce, slot);
  int64_t error = back > f ? back - f : f - back;
  if (!Readable(back) || 2 * error > bandState.stepInForce) return kPackReadsBackOtherwise;
  if (coding == kCodingGapBit6) {
    if (plain > 0xFFFF) return kPackAboveRange;
    plain = InsertGapBit(plain);
  }
  *raw = plain;
  return kPackOk;
}

uint16_t PackSlot(int slot, int coding, int channels, PackedSlot* out) {
  int64_t unit = Unit(coding);
  int64_t raw[256] = {};
  int64_t lowest = -1;
  for (int i = 0; i < channels; ++i) {
    int32_t f = imageState.frequencies[static_cast<size_t>(i)].slot[slot];
    if (!IsSet(f)) continue;
    uint16_t result = RawValue(f, slot, coding, &raw[i]);
    if (result != kPackOk) return result;
    if (lowest < 0 || raw[i] < lowest) lowest = raw[i];
  }
  if (lowest < 0) {  // no channel has the slot set
    out->base = kBaseOfNothing;
    for (int i = 0; i < channels; ++i) out->offset[i] = kUnsetOffset;
    return kPackOk;
  }
  // The search for the lowest value starts at 17 bits all set, so a base
  // never goes past 131071 / unit: values above it keep base 255 (unit
  // 512) and store the rest in the offset.
  int64_t base = std::min<int64_t>(lowest, kLowestStart) / unit;
  if (base > 255) return kPackAboveRange;
  out->base = static_cast<uint8_t>(base);
  for (int i = 0; i < channels; ++i) {
    if (!IsSet(imageState.frequencies[static_cast<size_t>(i)].slot[slot])) {
      out->offset[i] = kUnsetOffset;
      continue;
    }
    int64_t d = raw[i] - base * unit;
    if (d > kLargestOffset) return kPackSpreadTooWide;
    out->offset[i] = static_cast<uint16_t>(d);
  }
  return kPackOk;
}

void WriteOffset(uint8_t* channel, int slot, uint16_t offset) {
  uint8_t& high = channel[OffsetHighByte(slot)];
  high = static_cast<uint8_t>((high & 0xF0) | (offset >> 8));
  channel[OffsetLowByte(slot)] = static_cast<uint8_t>(offset & 0xFF);
}

int32_t UnpackOne(const uint8_t* channel, int slot, int coding) {
  int offset = (channel[OffsetHighByte(slot)] & 0x0F) * 256 + channel[OffsetLowByte(slot)];
  if (offset == kUnsetOffset) return 0;
  int64_t raw = imageState.workHeader[static_cast<size_t>(BaseByte(slot))] * Unit(coding) + offset;
  if (coding == kCodingGapBit6) raw = RemoveGapBit(raw);
  int64_t f = ReadBack(raw * bandState.stepInForce, slot);
  return Readable(f) ? static_cast<int32_t>(f) : 0;
}

bool AnyFrequencySet() {
  for (int i = 0; i < ChannelCount(); ++i) {
    const FrequencyPair& pair = imageState.frequencies[static_cast<size_t>(i)];
    if (IsSet(pair.slot[0]) || IsSet(pair.slot[1])) return true;
  }
  return false;
}

// An image without a single frequency has no band of its own: the first
// entry picks one without asking, as in a new image.
void ForgetBandOfEmptyImage() {
  if (!AnyFrequencySet()) bandState.currentBand = kNoBand;
}

int ReadBandRule(int b) {
  uint8_t choice = (imageState.workHeader[kHdrSetCount] & kStepChoiceMask) >> kStepChoiceShift;
  if (!firmwareFlag) return b < 40 ? 0 : 1;
  if (!mode300) {
    if (b > 150 || (b > 113 && choice != 1)) return 2;
    return b < 40 ? 0 : 1;
  }
  if (b > 92) return 2;
  if (b < 28) return 0;
  if (b > 84) return 1;
  // Between the 300 rule's bands its own rule names none; the rule of a
  // device without the switch decides.
  return b < 40 ? 0 : 1;
}

// The coding a device read decodes with, for the band its rule names.
int ReadCoding(int ruleBand) {
  if (!firmwareFlag) return kCodingUnit256;
  return ruleBand >= 2 ? kCodingUnit512 : kCodingGapBit6;
}

// Exact decimal reading of a frequency text in MHz: digits, one optional
// point, more digits; at least one digit. Rounded to whole Hz, halves up.
bool ParseMegahertz(std::string_view text, int64_t* hz) {
  constexpr int kHzDigits = 6;
  int64_t whole = 0;
  int64_t fraction = 0;  // Hz
  int fractionDigits = 0;
  bool point = false;
  bool digit = false;
  bool roundUp = false;  // the first digit below 1 Hz is 5 or more
  for (char c : text) {
    if (c == '.') {
      if (point) return false;
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    digit = true;
    int d = c - '0';
    if (!point) {
      whole = whole * 10 + d;
      if (whole > 100000) return false;  // far beyond any band
    } else if (fractionDigits < kHzDigits) {
      fraction = fraction * 10 + d;
      ++fractionDigits;
    } else if (fractionDigits++ == kHzDigits) {
      roundUp = d >= 5;
    }
  }
  if (!digit) return false;
  for (int i = std::min(fractionDigits, kHzDigits); i < kHzDigits; ++i) fraction *= 10;
  *hz = whole * 1000000 + fraction + (roundUp ? 1 : 0);
  return true;
}

}  // namespace

void ResetBandState() {
  bandState = BandState{};
  firmwareFlag = false;
}

void SelectBand(int b) {
  const BandRecord* band = BandRow(b);
  if (band == nullptr) {
    bandState.currentBand = kNoBand;
    bandState.bandInForce = kNoBand;
    bandState.offsetInForce = 0;
    bandState.stepInForce = 0;
    return;
  }
  bandState.offsetInForce = band->value[kBandOffset];
  bandState.stepInForce = band->value[static_cast<size_t>(StepColumn(imageState.workHeader[kHdrSetCount]))];
  bandState.currentBand = b;
  bandState.bandInForce = b;
}

void ApplyStepChoice() {
  const BandRecord* band = BandRow(bandState.bandInForce);
  if (band == nullptr) return;
  bandState.stepInForce = band->value[static_cast<size_t>(StepColumn(imageState.workHeader[kHdrSetCount]))];
}

int BandInTable(int b) {
  if (bandTable.count == 0) return kNoBand;
  return std::min(b, bandTable.count - 1);
}

int BandOfFrequency(int32_t f) {
  for (int b = 0; b < bandTable.count; ++b) {
    const BandRecord& band = bandTable.rows[static_cast<size_t>(b)];
    if (band.value[kBandLow] <= f && f <= band.value[kBandHigh]) return b;
  }
  return kNoBand;
}

namespace {

uint16_t Pack(int coding, bool forDevice) {
  if (!ValidCoding(coding)) return kPackBadCoding;
  int channels = ChannelCount();
  PackedSlot packed[kSlots];
  for (int slot = 0; slot < kSlots; ++slot) {
    uint16_t result = PackSlot(slot, coding, channels, &packed[slot]);
    if (result != kPackOk) return result;
  }
  // A read of the device picks band and coding from the slot-0 base byte:
  // they must be the ones packed with, or every frequency reads back as
  // another (with the 300 switch, band 1 from 148.8 MHz up).
  if (forDevice && AnyFrequencySet()) {
    int ruleBand = ReadBandRule(packed[0].base);
    if (BandInTable(ruleBand) != bandState.bandInForce || ReadCoding(ruleBand) != coding) return kPackReadsAsOtherBand;
  }
  // Everything fits: only now is the image changed, and the working copies
  // with it, so that the next store does not bring old bytes back.
  for (int slot = 0; slot < kSlots; ++slot) {
    imageState.image[static_cast<size_t>(BaseByte(slot))] = packed[slot].base;
    imageState.workHeader[static_cast<size_t>(BaseByte(slot))] = packed[slot].base;
    for (int i = 0; i < channels; ++i)
      WriteOffset(&imageState.image[static_cast<size_t>(ChannelOffset(i))], slot, packed[slot].offset[i]);
    if (imageState.currentChannel < channels)
      WriteOffset(imageState.workChannel.data(), slot, packed[slot].offset[imageState.currentChannel]);
  }
  return kPackOk;
}

}  // namespace

uint16_t PackFrequencies(int coding) { return Pack(coding, false); }

uint16_t PackForDevice() { return Pack(DeviceCoding(), true); }

void UnpackFrequencies(int coding) {
  LoadWorkingHeader();
  if (!ValidCoding(coding)) return;
  for (int i = 0; i < ChannelCount(); ++i) {
    const uint8_t* channel = &imageState.image[static_cast<size_t>(ChannelOffset(i))];
    FrequencyPair& pair = imageState.frequencies[static_cast<size_t>(i)];
    for (int slot = 0; slot < kSlots; ++slot) pair.slot[slot] = UnpackOne(channel, slot, coding);
  }
}

void BandAfterRead() {
  imageState.workHeader[kHdrSetCount] = imageState.image[kHdrSetCount];
  // The coding is how the device holds the bytes: it follows the rule's
  // band even where the table lacks that band.
  int ruleBand = ReadBandRule(imageState.image[kHdrBaseSlot0]);
  int coding = ReadCoding(ruleBand);
  SelectBand(BandInTable(ruleBand));
  UnpackFrequencies(coding);
  ForgetBandOfEmptyImage();
}

void BandAfterLoad() {
  LoadWorkingHeader();
  int b = imageState.image[kHdrBaseSlot0];
  SelectBand(BandInTable(b > 90 ? 2 : b > 35 ? 1 : 0));
  UnpackFrequencies(kCodingFile);
  ForgetBandOfEmptyImage();
  imageState.currentChannel = 0;
  if (ChannelCount() >= 1) LoadChannel(0);
}

int DeviceCoding() {
  if (!firmwareFlag) return kCodingUnit256;
  return bandState.currentBand < 2 ? kCodingGapBit6 : kCodingUnit512;
}

std::string FrequencyText(int32_t f) {
  int64_t value = f;
  bool negative = value < 0;
  if (negative) value = -value;
  int decimals = value >= 999999995 ? 4 : 5;  // 1000 MHz and up would not fit 9 columns
  int64_t scale = decimals == 5 ? 10 : 100;
  int64_t units = (value + scale / 2) / scale;  // halves away from zero
  int64_t perMhz = decimals == 5 ? 100000 : 10000;
  char text[32];
  snprintf(text, sizeof text, "%s%lld.%0*lld", negative ? "-" : "", static_cast<long long>(units / perMhz), decimals,
           static_cast<long long>(units % perMhz));
  char out[32];
  snprintf(out, sizeof out, "%*s", kFrequencyWidth, text);
  return out;
}

FrequencyReading ReadFrequencyText(std::string_view text, int32_t* f, int* band) {
  *band = kNoBand;
  // The offered text is right-aligned: its blanks are not part of the number.
  size_t first = text.find_first_not_of(' ');
  text = first == std::string_view::npos ? std::string_view() : text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (text.empty()) {
    *f = 0;
    return FrequencyReading::cleared;
  }
  int64_t hz = 0;
  if (!ParseMegahertz(text, &hz) || hz > INT32_MAX) return FrequencyReading::offBand;
  *f = static_cast<int32_t>(hz);
  *band = BandOfFrequency(*f);
  if (*band == kNoBand) return FrequencyReading::offBand;
  if (bandState.currentBand == kNoBand || *band == bandState.currentBand) return FrequencyReading::accepted;
  return FrequencyReading::bandChangeNeeded;
}

bool AskBandChange() {
  if (noticeWindow != nullptr) {
    WinWrite(noticeWindow, "\x1b*" + std::string(MessageText(kBandChangeMessage)));
    Display(noticeWindow);
  }
  PushCursor(true);
  PushHelp(kBandQuestionHelpLine, kBandQuestionHelpLine);
  uint8_t key = 0;
  do {
    key = GetKey();
  } while (key != 'Y' && key != 'y' && key != kKeyEsc && key != 'N' && key != 'n');
  PopHelp();
  PopCursor();
  if (noticeWindow != nullptr) HideTop();
  return key == 'Y' || key == 'y';
}

void ChangeBand(int b) {
  for (FrequencyPair& pair : imageState.frequencies) pair = FrequencyPair{{0, 0}};
  imageState.workHeader[kHdrFlags19] = 0;
  RequestRedraw();  // byte 19 holds the options of seven fields
  SelectBand(b);
  const BandRecord* band = BandRow(b);
  for (int32_t& f : imageState.workPair.slot) {
    if (band != nullptr && (f < band->value[kBandLow] || f > band->value[kBandHigh])) f = 0;
  }
}

int32_t FrequencyFromText(std::string_view text, int32_t oldValue) {
  int32_t f = 0;
  int band = kNoBand;
  switch (ReadFrequencyText(text, &f, &band)) {
    case FrequencyReading::cleared: return 0;
    case FrequencyReading::offBand:
      Notice(MessageText(kOffBandMessage), 3);
      return oldValue;
    case FrequencyReading::accepted:
      if (bandState.currentBand == kNoBand) SelectBand(band);
      return f;
    case FrequencyReading::bandChangeNeeded:
      if (!AskBandChange()) return oldValue;
      ChangeBand(band);
      return f;
  }
  return oldValue;
}

void FrequencyField(int slot, bool slot0Marked, bool slot1Marked) {
  int k = slot == 0 ? 0 : 1;
  int32_t v = imageState.workPair.slot[k];
  if (editing) {
    std::string text = IsSet(v) ? FrequencyText(v) : std::string();
    LineInput(kFieldColumn, k, kFrequencyWidth, CharsOf(".0123456789"), &text);
    if (!escPressed) v = FrequencyFromText(text, v);
    // Esc may also come as the answer to the question or to the notice.
    if (!escPressed) {
      imageState.workPair.slot[k] = v;
      if (!IsSet(imageState.workPair.slot[1 - k])) imageState.workPair.slot[1 - k] = v;
    }
  }
  Window* target = TopWindow();
  uint16_t attribute = target != nullptr ? target->attribute : 0;
  const bool marked[kSlots] = {slot0Marked, slot1Marked};
  for (int i = 0; i < kSlots; ++i) {
    if (target != nullptr) target->attribute = marked[i] ? setupAttr : listAttr;
    int32_t f = imageState.workPair.slot[i];
    PutText(kFieldColumn, i, kFrequencyWidth, IsSet(f) ? FrequencyText(f) : std::string(kFrequencyWidth, ' '));
  }
  if (target != nullptr) target->attribute = attribute;
}

std::string FrequencyReportText() {
  return FrequencyText(imageState.workPair.slot[0]) + "   " + FrequencyText(imageState.workPair.slot[1]) + "   ";
}

}  // namespace kaltune
