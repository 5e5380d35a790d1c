/*
 * Packs one mark per field into bits; testing and flipping share the same range check, so a bad
 * field number touches no byte.
 */
#include "kaltune/data/field_marks.h"

namespace kaltune {

std::array<uint8_t, kMarkBytes> fieldMarks = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

static bool InRange(int field) { return field >= 0 && field < kFieldCount; }

// Field 10 is bit 2 (04h) of byte 1.
static uint8_t MarkBit(int field) { return static_cast<uint8_t>(1u << (field % 8)); }

bool IsMarked(int field) { return InRange(field) && (fieldMarks[static_cast<size_t>(field / 8)] & MarkBit(field)) != 0; }

void FillMarks(bool on) { fieldMarks.fill(on ? 0xFF : 0x00); }

void FlipMark(int field) {
  if (InRange(field)) fieldMarks[static_cast<size_t>(field / 8)] ^= MarkBit(field);
}

}  // namespace kaltune
