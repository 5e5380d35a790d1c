/*
 * Turns a field number into the data needed to show or edit that field. Four constexpr builders
 * fill the main table, each setting the members its kind uses and giving the others neutral
 * values. A row's position is its field number, so inserting or moving a row renumbers the fields
 * after it and must be matched in the group ranges. GroupOf and RowOf derive a window position
 * from those ranges, while FieldBytes turns a row's copy and byte into an address inside
 * imageState.
 */
#include "kaltune/data/field_table.h"

#include "kaltune/data/radio_image.h"

namespace kaltune {

namespace {

using K = FieldKind;
constexpr WorkCopy H = WorkCopy::header;
constexpr WorkCopy P = WorkCopy::set;
constexpr WorkCopy C = WorkCopy::channel;

constexpr const char* kSec = "sec";
constexpr const char* kMs = "ms";
constexpr const char* kNoUnit = "";

// The casts are required: narrowing a non-constant int to uint8_t inside braces does not compile.
// With scale 2.5 (field 18) a byte of 4 stands for 10 ms.
constexpr FieldSpec Number(WorkCopy copy, int byte, double scale, const char* unit) {
  return {K::scaledNumber, copy, static_cast<uint8_t>(byte), 0xFF, scale, unit, 0, 0};
}
// The mask also sets the largest value: 0xF8 with step 50 (field 59) leaves five bits, so 31 x 50
// = 1550 ms.
constexpr FieldSpec Bits(WorkCopy copy, int byte, uint8_t mask, double step, const char* unit) {
  return {K::bitNumber, copy, static_cast<uint8_t>(byte), mask, step, unit, 0, 0};
}
// Rows may share a byte, as fields 51 to 54 split set byte 9 between four masks, so a store must
// keep the bits outside its own mask.
constexpr FieldSpec Choice(WorkCopy copy, int byte, uint8_t mask, int list, int width) {
  return {K::choice, copy, static_cast<uint8_t>(byte), mask, 0, kNoUnit, list, width};
}
constexpr FieldSpec Other(K kind, WorkCopy copy, int byte) {
  return {kind, copy, static_cast<uint8_t>(byte), 0xFF, 0, kNoUnit, 0, 0};
}

}  // namespace

// One row a field: kind, working copy and byte, mask, scale or step and
// unit, or the choice list message and its item width.
const std::array<FieldSpec, kFieldCount> fieldTable = {{
    /*  0 */ Other(K::date, H, 0),
    /*  1 */ Other(K::word, H, 2),
    /*  2 */ Choice(H, 6, 0xC0, 160, 8),
    /*  3 */ Other(K::channelOrSave, H, 16),
    /*  4 */ Choice(H, 19, 0x08, 167, 7),
    /*  5 */ Number(H, 4, 1, kSec),
    /*  6 */ Choice(H, 8, 0x10, 178, 5),
    /*  7 */ Choice(H, 8, 0x20, 180, 7),
    /*  8 */ Choice(H, 8, 0x40, 167, 7),
    /*  9 */ Choice(H, 8, 0x80, 181, 7),
    /* 10 */ Choice(H, 19, 0x04, 167, 7),
    /* 11 */ Bits(H, 8, 0x0F, 1, kSec),
    /* 12 */ Number(H, 13, 1, kSec),
    /* 13 */ Bits(H, 5, 0x1F, 2, kSec),
    /* 14 */ Number(H, 17, 1, kSec),
    /* 15 */ Number(H, 18, 1, kSec),
    /* 16 */ Choice(H, 19, 0x20, 167, 7),
    /* 17 */ Choice(H, 19, 0x40, 167, 7),
    /* 18 */ Number(H, 9, 2.5, kMs),
    /* 19 */ Bits(H, 22, 0xF0, 50, kMs),
    /* 20 */ Number(H, 10, 10, kMs),
    /* 21 */ Number(H, 11, 10, kMs),
    /* 22 */ Number(H, 12, 10, kMs),
    /* 23 */ Number(H, 14, 10, kMs),
    /* 24 */ Number(H, 15, 10, kMs),
    /* 25 */ Choice(H, 19, 0x02, 167, 7),
    /* 26 */ Choice(H, 19, 0x80, 182, 7),
    /* 27 */ Choice(H, 19, 0x10, 167, 7),
    /* 28 */ Number(H, 24, 1, kSec),
    /* 29 */ Number(H, 25, 1, kSec),
    /* 30 */ Bits(H, 26, 0x7F, 1, kSec),
    /* 31 */ Number(H, 27, 1, kNoUnit),
    /* 32 */ Choice(H, 26, 0x80, 167, 7),
    /* 33 */ Choice(H, 5, 0xE0, 183, 8),
    /* 34 */ Choice(H, 22, 0x0F, 161, 8),
    /* 35 */ Choice(H, 23, 0xF0, 161, 8),
    /* 36 */ Choice(H, 23, 0x0F, 161, 8),
    /* 37 */ Number(P, 0, 5, kMs),
    /* 38 */ Number(P, 2, 5, kMs),
    /* 39 */ Number(P, 4, 10, kMs),
    /* 40 */ Bits(P, 13, 0x0F, 20, kMs),
    /* 41 */ Number(P, 1, 5, kMs),
    /* 42 */ Number(P, 3, 5, kMs),
    /* 43 */ Number(P, 5, 10, kMs),
    /* 44 */ Bits(P, 13, 0xF0, 20, kMs),
    /* 45 */ Other(K::code, P, 10),
    /* 46 */ Other(K::code, P, 6),
    /* 47 */ Other(K::code, P, 14),
    /* 48 */ Choice(P, 12, 0x07, 163, 5),
    /* 49 */ Choice(P, 8, 0x07, 165, 6),
    /* 50 */ Choice(P, 16, 0x07, 162, 8),
    /* 51 */ Choice(P, 9, 0x0C, 166, 6),
    /* 52 */ Choice(P, 9, 0x03, 170, 7),
    /* 53 */ Choice(P, 9, 0x30, 164, 8),
    /* 54 */ Choice(P, 9, 0xC0, 169, 7),
    /* 55 */ Choice(P, 12, 0x08, 167, 7),
    /* 56 */ Choice(P, 16, 0x08, 167, 7),
    /* 57 */ Choice(P, 8, 0x08, 167, 7),
    /* 58 */ Choice(P, 17, 0x07, 171, 7),
    /* 59 */ Bits(P, 17, 0xF8, 50, kMs),
    /* 60 */ Other(K::frequency, C, 0),  // slot 0 of the working pair
    /* 61 */ Other(K::frequency, C, 1),  // slot 1
    /* 62 */ Other(K::code, C, 2),
    /* 63 */ Other(K::code, C, 6),
    /* 64 */ Other(K::code, C, 10),
    /* 65 */ Other(K::tone, C, 0),  // tone index A
    /* 66 */ Other(K::tone, C, 1),  // tone index B
    /* 67 */ Choice(C, 0, 0x03, 174, 7),
    /* 68 */ Other(K::label, C, 1),
}};

// The ranges must ascend without gaps, because GroupOf compares only against last.
const std::array<FieldGroup, 5> fieldGroups = {{
    {0, 18, 25},
    {19, 36, 25},
    {37, 44, 26},
    {45, 59, 26},
    {60, 68, 24},
}};

// The first group whose last is not below the field wins: 40 passes 18 and 36 and stops at 44,
// giving group 2.
int GroupOf(int field) {
  for (int g = 0; g < 5; ++g)
    if (field <= fieldGroups[static_cast<size_t>(g)].last) return g;
  // Reached only above field 68; it keeps the index RowOf uses within the table.
  return 4;
}

int RowOf(int field) { return field - fieldGroups[static_cast<size_t>(GroupOf(field))].first; }

// The pointer is writable and aims at the working copy, not the image. For frequency and tone rows
// byte is a selector, so the result is not the address of their value.
uint8_t* FieldBytes(const FieldSpec& field) {
  switch (field.copy) {
    case WorkCopy::header: return &imageState.workHeader[field.byte];
    case WorkCopy::set: return &imageState.workSet[field.byte];
    // Leaves the switch for the final return, which gives every path a result.
    case WorkCopy::channel: break;
  }
  return &imageState.workChannel[field.byte];
}

}  // namespace kaltune
