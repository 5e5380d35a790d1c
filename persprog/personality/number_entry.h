// Keyboard entry of whole and decimal numbers on a screen line, shared by
// the editors. Digits are echoed in yellow on black; a key that cannot be
// part of a number shows "        ENTRY ERROR - PRESS RETURN", beeps, waits
// for any key and restarts the field.
//
// Callers may rely on: Esc sets abortFlag (never clears it) and returns 0,
// so a caller tests abortFlag before using the result. Extended keys are
// taken whole (the scan code never reaches the next read).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace persprog {

// Prompt at (column, row) followed by length underscores. A digit that
// would take the value above upperLimit, or a leading 0, beeps and restarts
// the field, so Enter alone is the only way to 0. signMode 'N' refuses the
// minus sign; otherwise one '-' anywhere negates. The entry ends with Enter
// or once more than length keys were typed.
int16_t IntegerEntry(std::string_view prompt, int column, int row, int length, char signMode,
                     int16_t upperLimit);
int32_t LongEntry(std::string_view prompt, int column, int row, int length, char signMode,
                  int32_t upperLimit);

// Prompt and the range "lower-upper" on row 23, the default in the field at
// (column, row). A first digit 0 ends at once with 0 ("0 to clear"); Enter
// alone gives 0 with no digits. Ends with Enter or after width + 2 keys.
// On return width holds the number of integer digits typed.
double RealEntry(std::string_view prompt, int& width, double defaultValue, int column, int row,
                 int decimals, double lower, double upper);

// Reads one key; an extended key gives 0 with its scan code in scan.
char ReadWholeKey(uint8_t& scan);

}  // namespace persprog
