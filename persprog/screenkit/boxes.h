// The one-line input box through which every text and number is typed, and
// the one-line message box for notices and errors. Both use the box
// placement of frames.h and leave their box on screen for the caller to
// close with RestoreRegion or DiscardRegion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "persprog/screenkit/frames.h"

namespace persprog {

// Edits one line of at most width characters (never scrolled). Characters
// from low to high (inclusive, unsigned) are taken while the field has
// room; with upperCase, letters are upper-cased first. Backspace removes
// the last one; Enter ends; Esc ends with an empty result and sets escaped
// (never clears it: callers clear it first). Extended keys are ignored
// silently; any other rejected key (a full field, Backspace on an empty
// one) sounds ErrorBeep. The cursor is at (1, 1) afterwards.
std::string InputBox(int column, int row, int width, std::string_view title, uint16_t cursorShape,
                     ScreenRegion*& region, const FrameStyle& style, char low, char high,
                     bool upperCase, bool& escaped);

// Draws the text in a box as wide as the text ('C' centres on it) and
// returns at once; never waits for a key.
void MessageBox(int column, int row, std::string_view text, ScreenRegion*& region,
                const FrameStyle& style);

}  // namespace persprog
