// The 69 fields of the parameter editor: for each, the kind of routine
// that shows and edits it, where its value lives in the working copies,
// and its scale and unit or its choice list; and the five field groups.
//
// Callers may rely on: fields 0..36 live in the working header, 37..59
// in the working set, 60..68 in the working channel and working pair; a
// mask has at least one bit set; a choice list message holds no more
// items than its mask can number. The help topic of field n is 399 + n.
#pragma once

#include <array>
#include <cstdint>

#include "kaltune/data/field_marks.h"

namespace kaltune {

enum class FieldKind : uint8_t {
  scaledNumber,   // one byte v, shown v x scale
  bitNumber,      // the bits of a mask, shown (bits >> shift) x step
  choice,         // the bits of a mask name an item of a list text
  code,           // five 4-bit digits in three bytes, or OFF
  label,          // channel label, two digits
  date,           // the date stamp, shown only
  word,           // signed 16-bit number in two bytes
  channelOrSave,  // start-up channel number, or Save
  frequency,      // a slot of the working pair
  tone,           // tone index A or B of the working channel
};

enum class WorkCopy : uint8_t { header, set, channel };

struct FieldSpec {
  FieldKind kind;
  WorkCopy copy;
  uint8_t byte;      // first byte of the value in its working copy; for a
                     // frequency the slot, for a tone 0 (A) or 1 (B)
  uint8_t mask;      // bit number and choice; 0xFF otherwise
  double scale;      // scale or step of number fields
  const char* unit;  // "sec", "ms" or "" (the number alone)
  int listMessage;   // choice: message holding the items
  int itemWidth;     // choice: characters an item
};

struct FieldGroup {
  int first, last;
  int valueColumn;  // window column where the values stand
};

constexpr int kFirstFieldHelp = 399;
constexpr int kLastField = kFieldCount - 1;

extern const std::array<FieldSpec, kFieldCount> fieldTable;
extern const std::array<FieldGroup, 5> fieldGroups;

// The group whose range holds the field (0..4); the row of a field in its
// group's window is field - first.
int GroupOf(int field);
int RowOf(int field);

// The working-copy bytes a field's value starts at.
uint8_t* FieldBytes(const FieldSpec& field);

}  // namespace kaltune
