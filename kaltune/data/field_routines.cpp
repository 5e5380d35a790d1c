/*
 * Draws or edits one field of the parameter editor. RunField finds the field's table entry and
 * screen position and picks the routine for its kind. The number, code, label and word routines
 * take input only while editing is set, store it in the working copy and then draw what was
 * stored, so the screen shows the value really kept; the same routines thus serve the redraw pass
 * and entry. Fields may share a byte, so masked writes leave the bits outside the mask alone.
 */
#include "kaltune/data/field_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kaltune/data/editor_modes.h"
#include "kaltune/data/field_marks.h"
#include "kaltune/data/field_table.h"
#include "kaltune/data/field_text.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tones.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/windows.h"

namespace kaltune {

namespace {

constexpr int kLargestByteValue = 255;
constexpr int kCodeWidth = 5;
constexpr int kLabelWidth = 2;
constexpr int kChannelWidth = 4;
constexpr int kHighestStartChannel = 256;
constexpr int kFirstFrequencyField = 60;
constexpr uint8_t kSaveBit = 0x01;  // header byte 19: the start-up channel is the last one used

// Text already wider than the field comes back uncut.
std::string RightAligned(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.insert(0, width - out.size(), ' ');
  return out;
}

// Scaled and bit numbers: the value under the mask, shown times the scale;
// a scaled number is a bit number whose mask is the whole byte.
void NumberField(const FieldSpec& field, int column, int row) {
  uint8_t* byte = FieldBytes(field);
  int shift = MaskShift(field.mask);
  int v = (*byte & field.mask) >> shift;
  if (editing) {
    PutText(column + 4, row, kUnitWidth, RightAligned(field.unit, kUnitWidth));
    std::string text = std::to_string(ScaledValue(v, field.scale));
    LineInput(column, row, kNumberEntryWidth, CharsOf(kDigitChars), &text);
    long number = 0;
    ReadWholeNumber(text, &number);
    // The entry is rounded to the nearest whole step: with scale 5, typing 12 gives 2 steps, shown
    // as 10. Text that is no number counts as 0.
    long steps = std::lround(static_cast<double>(number) / field.scale);
    v = static_cast<int>(std::clamp(steps, 0L, static_cast<long>(kLargestByteValue)));
    // A value too large for its bits becomes the largest one instead of spilling into neighbouring
    // bits: under mask F0h, 20 shifts to 320 and is cut to F0h, which is 15.
    int stored = std::min(v << shift, static_cast<int>(field.mask));
    *byte = static_cast<uint8_t>((*byte & ~field.mask) | stored);
  }
  // Read from the byte again, not from v, so that a value cut to the mask shows as cut.
  PutText(column, row, kNumberFieldWidth, ScaledText((*byte & field.mask) >> shift, field.scale, field.unit));
}

// The step choice (field 2) decides the channel step: after it the step
// in force is fetched again from the band.
void ChoiceField(const FieldSpec& field, int column, int row) {
  uint8_t* byte = FieldBytes(field);
  int shift = MaskShift(field.mask);
  int k = (*byte & field.mask) >> shift;
  // Called in the redraw pass too, without a test of editing here; k then goes back under the mask
  // whether or not it changed.
  ChoiceInput(column, row, field.itemWidth, MessageText(field.listMessage), ChoiceExitKeys(), &k);
  *byte = static_cast<uint8_t>((*byte & ~field.mask) | ((k << shift) & field.mask));
  // Copy and byte are both compared, because the same offset in another working copy is a
  // different field.
  if (editing && field.copy == WorkCopy::header && field.byte == kHdrSetCount) ApplyStepChoice();
}

void CodeField(const FieldSpec& field, int column, int row) {
  uint8_t* bytes = FieldBytes(field);
  if (editing) {
    std::string text = CodeText(bytes);
    LineInput(column, row, kCodeWidth, CharsOf(kCodeChars), &text);
    // Esc leaves the stored code alone, and the drawing below puts it back on the screen in place
    // of the typed text.
    if (!escPressed) StoreCodeText(text, bytes);
  }
  PutText(column, row, kCodeWidth, CodeText(bytes));
}

void LabelField(const FieldSpec& field, int column, int row) {
  uint8_t* byte = FieldBytes(field);
  if (editing) {
    std::string text = LabelText(*byte);
    LineInput(column, row, kLabelWidth, CharsOf(kLabelChars), &text);
    if (!escPressed) *byte = LabelByteOf(text);
  }
  PutText(column, row, kLabelWidth, LabelText(*byte));
}

// True when the cursor can go on from the date field to another one.
bool AnotherFieldTakesTheCursor() {
  if (markingMode) return true;
  // Starts at 1 because field 0 is the date field, from which the cursor is to move on.
  for (int field = 1; field <= kLastField; ++field)
    if (IsMarked(field)) return true;
  return false;
}

// Seen, never entered: the last key Down moves the cursor on at once.
// When the date is the only field the cursor may stop on, Down would
// bring it straight back, for ever: the field then waits for a key like
// any other, so that F9, Esc and the commands still work.
void DateField(int column, int row) {
  const auto& header = imageState.workHeader;
  uint16_t packed = static_cast<uint16_t>(header[kHdrDateStamp] | header[kHdrDateStamp + 1] << 8);
  TopWindow()->attribute = listAttr;
  PutText(column, row, kNumberFieldWidth, DateStampText(packed, false));
  if (editing && !AnotherFieldTakesTheCursor()) lastKey = GetKey();
  else lastKey = kKeyDown;
}

void WordField(const FieldSpec& field, int column, int row) {
  uint8_t* bytes = FieldBytes(field);
  // Low byte first and signed: FFh FFh shows as -1.
  int16_t value = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
  if (editing) {
    std::string text = std::to_string(value);
    LineInput(column, row, kNumberEntryWidth, CharsOf(kDigitChars), &text);
    long number = 0;
    ReadWholeNumber(text, &number);
    // Only the low 16 bits are kept, so 65535 and -1 store the same two bytes.
    value = static_cast<int16_t>(number);
    bytes[0] = static_cast<uint8_t>(value & 0xFF);
    bytes[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
  }
  PutText(column, row, kNumberFieldWidth, std::to_string(value));
}

// The text is read back in the redraw pass too, so a shown "Save" always
// has byte 16 at 1.
void ChannelOrSaveField(int column, int row) {
  uint8_t& channel = imageState.workHeader[kHdrCurrentChannel];
  uint8_t& flags = imageState.workHeader[kHdrFlags19];
  // The byte counts from 0 and the screen from 1: a stored 0 shows as 1.
  std::string text = (flags & kSaveBit) != 0 ? std::string(kSaveText) : std::to_string(channel + 1);
  if (editing) LineInput(column, row, kChannelWidth, CharsOf(kChannelChars), &text);
  long number = 0;
  // Whatever is not a whole number, an empty entry included, selects "Save".
  if (!ReadWholeNumber(text, &number)) {
    channel = 1;
    flags |= kSaveBit;
  } else {
    // An entry out of range becomes channel 1, not the nearest limit. The highest, 256, is stored
    // as 255 and just fits the byte.
    if (number < 1 || number > kHighestStartChannel) number = 1;
    channel = static_cast<uint8_t>(number - 1);
    flags &= static_cast<uint8_t>(~kSaveBit);
  }
  // Built again from the stored bytes, so an entry of 300 shows as 1.
  text = (flags & kSaveBit) != 0 ? std::string(kSaveText) : std::to_string(channel + 1);
  PutText(column, row, kChannelWidth + 1, text);
}

}  // namespace

// Takes one optional sign and then digits only: "-12" gives -12, while "", "-" and "1 2" return
// false. The value is 0 whenever the result is false, and NumberField and WordField rely on that
// because they ignore the result.
bool ReadWholeNumber(std::string_view text, long* value) {
  *value = 0;
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  if (at == text.size()) return false;
  long number = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    // Once the number has ten digits, further ones are still checked but no longer added.
    if (number < 1000000000L) number = number * 10 + (text[at] - '0');
  }
  *value = negative ? -number : number;
  return true;
}

// Off is marked by FFh in the first byte alone; the other bytes keep their old contents. Otherwise
// the five characters fill half-bytes, high half first, across bytes 0 to 2, and the low half of
// byte 2 stays as it was.
void StoreCodeText(std::string_view text, uint8_t* bytes) {
  if (text.empty() || text == kOffText) {
    bytes[0] = 0xFF;
    return;
  }
  std::string_view digits = kCodeDigits;
  for (int i = 0; i < 5; ++i) {
    size_t found = static_cast<size_t>(i) < text.size() ? digits.find(text[static_cast<size_t>(i)]) : std::string_view::npos;
    // A missing character and one that kCodeDigits does not hold both store 15.
    uint8_t digit = found == std::string_view::npos ? 15 : static_cast<uint8_t>(found);
    uint8_t& byte = bytes[i / 2];
    byte = i % 2 == 0 ? static_cast<uint8_t>((byte & 0x0F) | digit << 4) : static_cast<uint8_t>((byte & 0xF0) | digit);
  }
}

uint8_t LabelByteOf(std::string_view text) {
  std::string_view digits = kLabelDigits;
  uint8_t nibble[2];
  for (size_t i = 0; i < 2; ++i) {
    // A label of one character is looked up with a blank as its second; what kLabelDigits does not
    // hold becomes 15.
    size_t found = digits.find(i < text.size() ? text[i] : ' ');
    nibble[i] = found == std::string_view::npos ? 15 : static_cast<uint8_t>(found);
  }
  return static_cast<uint8_t>(nibble[0] << 4 | nibble[1]);
}

void RunField(int field) {
  // Other field numbers are ignored, which keeps the table lookups below in range.
  if (field < 0 || field > kLastField) return;
  const FieldSpec& entry = fieldTable[static_cast<size_t>(field)];
  int column = fieldGroups[static_cast<size_t>(GroupOf(field))].valueColumn;
  int row = RowOf(field);
  switch (entry.kind) {
    case FieldKind::scaledNumber:
    case FieldKind::bitNumber: NumberField(entry, column, row); break;
    case FieldKind::choice: ChoiceField(entry, column, row); break;
    case FieldKind::code: CodeField(entry, column, row); break;
    case FieldKind::label: LabelField(entry, column, row); break;
    case FieldKind::date: DateField(column, row); break;
    case FieldKind::word: WordField(entry, column, row); break;
    case FieldKind::channelOrSave: ChannelOrSaveField(column, row); break;
    // The marks passed are those of fields 60 and 61, whichever frequency field is being run.
    case FieldKind::frequency: FrequencyField(entry.byte, IsMarked(kFirstFrequencyField), IsMarked(kFirstFrequencyField + 1)); break;
    // For tones the entry's byte is a selector, not an offset: 0 picks tone field a, other values
    // b.
    case FieldKind::tone: ToneFieldRoutine(entry.byte == 0 ? ToneField::a : ToneField::b); break;
  }
}

}  // namespace kaltune
