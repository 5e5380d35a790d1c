// Code page 437, the PC's character set, and Unicode.
//
// Every one of the 256 codes is a glyph on the PC screen, control codes
// included (18h-1Ah are arrows, 7Fh a house); only 00h is shown as a blank.
// The terminal display draws a cell's character through Cp437ToUnicode, and
// the keyboard turns a typed non-ASCII character back into its code.
#pragma once

#include <cstdint>

namespace pc::host {

// The Unicode character that shows code page 437 code `code` on a terminal.
char32_t Cp437ToUnicode(uint8_t code);

// The code page 437 code shown as `ch`; false when no code shows it.
// A blank is 20h (not 00h, which is also drawn blank).
bool UnicodeToCp437(char32_t ch, uint8_t* code);

}  // namespace pc::host
