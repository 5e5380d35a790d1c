// Sub-audible tones: the radio's fixed 64-slot tone table, the text of a
// tone index, the reading of a typed tone, and the two tone fields of the
// parameter editor (65: tone A, 66: tone B of the working channel).
//
// A channel record keeps two 6-bit tone indexes: A in byte 12 bits 0-3
// (high four bits) and byte 13 bits 6-7 (low two bits), B in byte 13 bits
// 0-5. The high nibble of byte 12 belongs to the five-digit code before it
// and is never touched here.
//
// Callers may rely on:
//   - ToneText never reads outside the table: an index of 64 and above,
//     and a slot without a tone, show "ERR".
//   - ToneByText returns 0..64; 64 means no slot matched, and no slot
//     without a tone is ever returned.
//   - The tone field stores an index only after the user left the entry
//     without Esc; an index read unchanged from the image stays as it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaltune {

constexpr int kToneSlots = 64;
constexpr int kToneOff = 3;         // slot 3: no tone
constexpr int kToneNotFound = 64;   // ToneByText found nothing
constexpr int16_t kNoTone = -1;     // frequency word of a slot without a tone
constexpr int kToneMessage = 130;   // no such tone

struct ToneSlot {
  int16_t tenthsOfHz;  // kNoTone for a slot without a tone, 0 for off
  const char* code;    // two letters, or "" for none
};

extern const std::array<ToneSlot, kToneSlots> ToneCodeTable;

enum class ToneField { a, b };

// Tone indexes of a 14-byte channel record.
int ToneIndexA(const uint8_t* channel);
int ToneIndexB(const uint8_t* channel);
// Stores both indexes (each 0..63; higher bits are dropped), keeping the
// high nibble of byte 12.
void SetToneIndexes(uint8_t* channel, int a, int b);

// "OFF" for slot 3, "ERR" for 64 and above and for slots without a tone;
// otherwise the code (tone display set) or the frequency as " 67.0" /
// "250.3". With shortForm the text is exactly 5 characters.
std::string ToneText(int index, bool shortForm);

// "OFF" or "" give 3; then the first slot whose code is the text; then the
// first slot whose frequency is the text read as a number (a text that is
// not a number reads as 0, so it gives off); else 64.
int ToneByText(std::string_view text);

// True when tones show as codes (the configuration's tone display).
bool ToneDisplayAsCodes();

// The field routine of fields 65 and 66 (row 5 and 6, column 24) in the
// output window of group 4: while editing, entry until a tone of the table
// is typed (message 130 otherwise) or Esc; then the tone drawn in 6
// columns and the index stored in the working channel. Not editing: only
// draws.
void ToneFieldRoutine(ToneField which);

// The report's text of the working channel's tones: both in the short
// form, two blanks after each.
std::string ToneReportText();

}  // namespace kaltune
