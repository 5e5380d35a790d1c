// The window text interpreter: control codes and escape sequences applied to
// one window's text area in a cell buffer (the screen, the shadow screen or
// the window's own cells).
//
// Pre: frame points at the window's frame top-left cell in that buffer and
// pitch is the buffer's row length in cells (80 on a screen, the window's
// width in its own cells). The escape state lives in the window, so a
// sequence may be split across calls.
#pragma once

#include <cstdint>
#include <string_view>

#include "kaltune/screen/windows.h"

namespace kaltune {

// Control codes of window text.
constexpr uint8_t kCtlBackspace = 8;      // cursor left, nothing erased
constexpr uint8_t kCtlLineFeed = 10;     // down, scrolling on the last row
constexpr uint8_t kCtlUp = 11;     // up
constexpr uint8_t kCtlRight = 12;     // right
constexpr uint8_t kCtlReturn = 13;     // column 0
constexpr uint8_t kCtlDown = 22;   // down, never scrolling
constexpr uint8_t kCtlEscape = 27;
constexpr uint8_t kCtlHome = 30;   // row 0, column 0

// The 16 attributes that ESC "G" picks from, indexed by the next character - 48.
extern const uint8_t kEscGAttributes[16];

void InterpretText(Window* window, uint8_t* frame, int pitch, std::string_view text);

}  // namespace kaltune
