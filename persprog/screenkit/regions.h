// Saved screen regions: the cells under a box (frame and drop shadow
// included) copied out of text video memory and written back when the box
// closes, plus attribute shading for shadows.
//
// Callers may rely on: SaveRegion always returns a region (never null);
// RestoreRegion and DiscardRegion free it, null the caller's pointer, set
// the text window to the whole screen and the cursor to (1, 1); a null
// region is ignored. Cells outside the 80 x 25 page are neither read nor
// written (a box on row 23 has its shadow row below the screen).
#pragma once

#include <cstdint>
#include <vector>

namespace persprog {

// Column codes accepted wherever a box column is asked for.
constexpr int kColumnLeft = 'L';    // 76
constexpr int kColumnCentre = 'C';  // 67
constexpr int kColumnRight = 'R';   // 82

struct ScreenRegion {
  std::vector<uint8_t> buffer;  // saved (character, attribute) pairs, row after row
  uint16_t bufferSize = 0;      // width * 2 * height + 10
  uint16_t column = 0;          // top-left saved cell, 0-based
  uint16_t row = 0;
  uint16_t width = 0;           // saved area in cells, shadow included
  uint16_t height = 0;
  bool shadow = false;
};

// When set, every video memory word waits for the display retrace (port
// 3DAh). Copied from the setup file's snowCheck by UnpackSetup.
extern bool snowCheck;

// 0xB800 for mode 3, 0xB000 for mode 7, 0xB800 otherwise.
uint16_t VideoSegment();

// Resolves 'L', 'C' and 'R' for a box of interior width w: 1, (80 - w) div
// 2 and 77 - w; any other column is returned unchanged.
int ResolveColumn(int column, int width);

// With shadow set, width and height are a box's interior and the whole box
// with its shadow is saved: w + 4 by h + 3 cells, the first and last rows
// w + 2 cells wide, the last one starting two columns further right.
// Without shadow exactly the given rectangle is saved. Column and row are
// 1-based (column codes allowed).
ScreenRegion* SaveRegion(int column, int row, int width, int height, bool shadow);
// The same for a column already placed (1-based, no codes), so a box that
// lands on column 67 or 76 is not taken for 'C' or 'L' a second time.
ScreenRegion* SavePlacedRegion(int x, int row, int width, int height, bool shadow);
void RestoreRegion(ScreenRegion*& region);
void DiscardRegion(ScreenRegion*& region);

// Sets the attribute of count cells from (column, row), 1-based, keeping
// their characters.
void ShadeCells(int column, int row, int count, uint8_t attribute);

// Moves words between video memory and a buffer (either direction) with the
// DOS program's rules: downwards when the source is not above the
// destination, else upwards; one block unless snowCheck asks for a retrace
// wait before every word.
void MoveVideoWords(const uint8_t* source, uint8_t* destination, int words);

}  // namespace persprog
