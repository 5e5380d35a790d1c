// The texts of field values, as the editor shows them and the report
// prints them.
//
// Callers may rely on: the functions read only their arguments (and the
// message file for ChoiceText) and never fail; a value outside what a
// field can hold still gives a text of the field's width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kaltune {

constexpr const char* kOffText = "OFF";
constexpr const char* kCodeDigits = "0123456789ABCDE-";   // digit 15 shows as "-"
constexpr const char* kLabelDigits = "0123456789ABCD- ";  // 14 "-", 15 a blank

// Position of the lowest set bit of a mask (0 for 0).
int MaskShift(uint8_t mask);

// Item k of a list text of items itemWidth characters wide (empty past the
// last item).
std::string_view ListItem(std::string_view list, int itemWidth, int k);

// The item of list message listMessage that the bits under mask of byte
// name: k = (byte AND mask) SHR shift.
std::string ChoiceText(int listMessage, int itemWidth, uint8_t mask, uint8_t byte);

// Five digits, first digit the high nibble of bytes[0], the fifth the high
// nibble of bytes[2]; "OFF" when bytes[0] is 240 or more.
std::string CodeText(const uint8_t* bytes);

// Two label digits, the high nibble first.
std::string LabelText(uint8_t byte);

// value x scale rounded to the nearest whole number, halves away from zero.
long ScaledValue(int value, double scale);

// "v unit" (the number alone without a unit) for a field shown v x scale.
std::string ScaledText(int value, double scale, std::string_view unit);

}  // namespace kaltune
