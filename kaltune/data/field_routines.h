// The routines that show and edit one field of the parameter editor each,
// by the field's kind. They write into the top window (the field group's
// window, shown or selected by the editor) at the group's value column and
// the field's row, in the window's attribute as the editor set it.
//
// Callers may rely on: with editing false a routine only draws (the
// channel-or-Save field also settles its two bytes, as it always has);
// with editing true it lets the user change the value through LineInput
// or ChoiceInput and leaves the key that ended the entry in lastKey. The
// date field only draws, in listAttr, and leaves Down as the last key.
// Values outside a field's range are clamped without a message. The
// frequency and tone fields are the frequency coding's and the tone
// table's routines.
#pragma once

#include <string>
#include <string_view>

namespace kaltune {

// The characters the entry of each kind takes.
constexpr std::string_view kDigitChars = "0123456789";
constexpr std::string_view kCodeChars = "-0123456789ABCDEFO";
constexpr std::string_view kLabelChars = " -0123456789ABCD";
constexpr std::string_view kChannelChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* kSaveText = "Save";

constexpr int kNumberEntryWidth = 4;
constexpr int kNumberFieldWidth = 9;
constexpr int kUnitWidth = 5;

// Shows or edits field 0..68.
void RunField(int field);

// A whole-number text as Val reads it: an optional sign and digits, the
// whole text; false (and 0) for anything else, the empty text included.
bool ReadWholeNumber(std::string_view text, long* value);

// Applies an entered five-digit code text to three code bytes: "OFF" or
// empty sets only the first byte to 0xFF; otherwise the five digits (15 for
// a character not in the digit set or missing), the low nibble of the
// third byte kept.
void StoreCodeText(std::string_view text, uint8_t* bytes);

// The label byte of an entered label text (filled with blanks to two).
uint8_t LabelByteOf(std::string_view text);

}  // namespace kaltune
