// The field marks of the parameter editor: one bit a field, set when the
// cursor may stop on the field outside marking mode. Marked fields are
// drawn in setupAttr, unmarked ones in listAttr.
//
// Callers may rely on: every field is marked at start and after NewImage;
// a field number outside 0..68 is never marked and is not changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kaltune {

constexpr int kFieldCount = 69;
constexpr int kMarkBytes = 9;  // bit (n mod 8) of byte (n div 8) marks field n

extern std::array<uint8_t, kMarkBytes> fieldMarks;

bool IsMarked(int field);
// Every mark byte 0xFF (on) or 0x00 (off); nothing else changes.
void FillMarks(bool on);
void FlipMark(int field);

}  // namespace kaltune
