// The two pick-lists. PickMenu is modal: it returns the chosen row 1..count
// or 27 for Esc. PickMenuStep draws the box afresh, handles at most one
// waiting key and returns, for callers that run their own loop.
//
// Both take the items by value (the caller's array is never changed), clamp
// the row count to 22 - row and to 15, start on row 1 when the initial row
// exceeds the count, wrap Up on row 1 to the last row and Down on the last
// row to row 1, and leave the box on screen with its region returned in
// region; the text attribute is style byte 13 afterwards.
#pragma once

#include <cstdint>

#include "persprog/screenkit/frames.h"

namespace persprog {

constexpr int kEscResult = 27;

// Up, Down, Enter, Esc and hot keys (first character of a row, either case;
// the chosen row shows highlighted for 500 ms before returning). A key that
// changes nothing beeps (ErrorBeep).
int PickMenu(int column, int row, int width, int count, int initial, MenuItems items,
             ScreenRegion*& region, const FrameStyle& style);

// Marked rows (character 81 '*') show in the mark attribute. When a key is
// waiting it is read into key: an ordinary key that is a row's hot key
// makes that row current (5 ms pause), extra := the key and key := 13; an
// extended key leaves key 0, extra := its scan code, and Up or Down move the
// row. No key waiting: key and extra stay as they were. Never beeps. The
// result is the current row, or 27 when key holds Esc.
int PickMenuStep(int column, int row, int width, int count, int current, MenuItems items,
                 ScreenRegion*& region, const FrameStyle& style, char& key, char& extra);

}  // namespace persprog
