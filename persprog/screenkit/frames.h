// Frame styles, box placement and drawing, the framed window, the pick-list
// items, centred text and the text cursor: the core of the screen kit on
// which every persprog screen is built.
//
// Boxes are drawn with the screen unit (pc::crt: window, cursor, text
// attribute) and assume the text window is the whole screen. Every box has
// a drop shadow one row down and two columns right; each box routine
// returns its saved region, which the caller closes with RestoreRegion or
// DiscardRegion in reverse order of opening.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "persprog/screenkit/regions.h"

namespace persprog {

// 14 bytes, in the order of the DOS program's record.
struct FrameStyle {
  uint8_t topLeft, topRight, bottomLeft, bottomRight;
  uint8_t leftSide, rightSide, topLine, bottomLine;
  uint8_t itemAttr;    // item text and box interiors
  uint8_t frameAttr;   // frame characters
  uint8_t shadowAttr;
  uint8_t barAttr;     // highlight bar (current row)
  uint8_t markAttr;    // marked row (PickMenuStep only)
  uint8_t exitAttr;    // text attribute left set when a box routine returns
};
static_assert(sizeof(FrameStyle) == 14);

// Built by StartScreenKit.
extern FrameStyle DoubleFrame;
extern FrameStyle SingleFrame;
extern FrameStyle ShadeFrame;
extern FrameStyle BlockFrame;
// 7 in video mode 7 (monochrome), 0x70 otherwise.
extern uint8_t BaseAttr;

// Element 0 is the box title (empty for none), elements 1..15 the rows.
// Character position 81 of a row (index 80, beyond anything drawn) holds
// the row's mark: '*' marks the row for PickMenuStep.
constexpr int kMenuRows = 15;
constexpr size_t kMarkIndex = 80;
constexpr char kRowMark = '*';
using MenuItems = std::array<std::string, kMenuRows + 1>;
extern MenuItems menuItems;

// Sets (or with ' ' clears) the mark of a row, padding the row with blanks.
void SetRowMark(MenuItems& items, int row, char mark);
bool RowMarked(const MenuItems& items, int row);

// Unit start: writes "Loading menu system", pauses 300 ms, sets BaseAttr
// from the video mode, builds the four styles, empties the title and sets
// the text attribute to BaseAttr.
void StartScreenKit();

// Placement shared by every box. Column codes resolved, column above 78 (or
// below 1) becomes 1, row above 23 (or below 1) becomes 1, and the width is
// cut to 76 - x when 77 - x < w.
struct BoxPlace {
  int x, y, width;
};
BoxPlace PlaceBox(int column, int row, int width);

// Saves the area (SaveRegion with shadow) and draws the frame, the title
// (only when 0 < length <= width, centred), the rows (each exactly width
// characters in the attribute attrs[i]) and the shadow. rows[i] is padded
// or cut to width. Returns the region.
ScreenRegion* DrawBox(const BoxPlace& place, int rowCount, std::string_view title,
                      const std::string* rows, const uint8_t* attrs, const FrameStyle& style);
// Redraws interior row i (1-based) of a drawn box.
void DrawBoxRow(const BoxPlace& place, int i, const std::string& text, uint8_t attr,
                const FrameStyle& style);

// Draws an empty framed box with shadow (interior width by height, blanks in
// the item attribute), makes its interior the text window with the cursor
// at (1, 1), sets the cursor shape and the text attribute (style byte 13).
void OpenFramedWindow(int column, int row, int width, int height, uint16_t cursorShape,
                      ScreenRegion*& region, const FrameStyle& style);

// Writes text centred on the row in the current attribute when its length
// is 1..80; the cursor is at (1, 1) afterwards in every case.
void CenterText(int row, std::string_view text);

// Returns the BIOS's cursor shape (0040:0060, start line high, end line
// low) and hides the cursor (start 1, end 0).
uint16_t HideCursor();
void SetCursorShape(uint16_t shape);

}  // namespace persprog
