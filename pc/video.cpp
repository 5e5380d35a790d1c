/*
 * Keeps one text page, the cursor and the display type in a single static struct shared by all the
 * calls below. Callers draw by writing through the VideoMemory pointer, with no bounds check here.
 * The page bytes stay zero until ResetVideo or a caller fills them.
 */
#include "pc/video.h"

#include <array>

#include "pc/machine.h"

namespace pc {

static struct {
  std::array<uint8_t, kVideoBytes> memory{};
  bool monochrome = false;
  uint16_t cursorShape = 0x0607;  // BIOS data area 0040:0060
  uint8_t cursorRow = 0;
  uint8_t cursorCol = 0;
  uint8_t statusToggle = 0;
} video;

uint8_t* VideoMemory() { return video.memory.data(); }

uint16_t VideoSegment() { return video.monochrome ? kMonoSegment : kColourSegment; }

uint8_t BiosVideoMode() { return video.monochrome ? kMonoTextMode : kColourTextMode; }

void SetMonochrome(bool monochrome) {
  video.monochrome = monochrome;
  video.cursorShape = monochrome ? 0x0B0C : 0x0607;
}

void BiosSetCursorShape(uint8_t startLine, uint8_t endLine) {
  video.cursorShape = static_cast<uint16_t>(startLine << 8 | endLine);
}

uint16_t BdaCursorShape() { return video.cursorShape; }

void BiosSetCursorPos(uint8_t row, uint8_t col) {
  // Out-of-range positions are clamped, not rejected: row 30 becomes 24.
  video.cursorRow = row < kScreenRows ? row : kScreenRows - 1;
  video.cursorCol = col < kScreenCols ? col : kScreenCols - 1;
}

void BiosGetCursorPos(uint8_t* row, uint8_t* col) {
  *row = video.cursorRow;
  *col = video.cursorCol;
}

bool CursorHidden() {
  // Shape 0607h compares 6 with 7 and stays visible; 0706h is hidden.
  uint8_t start = static_cast<uint8_t>(video.cursorShape >> 8);
  uint8_t end = static_cast<uint8_t>(video.cursorShape & 0xFF);
  // Bit 5 of the start line switches the cursor off; so does a start line
  // below the end line on the adapters the programs were written for.
  return (start & 0x20) != 0 || (start & 0x1F) > (end & 0x1F);
}

uint8_t VideoStatusIn() {
  Service();
  // Starting from 0, the first read reports both retrace bits (09h), the second 0.
  video.statusToggle ^= 1;
  return video.statusToggle ? static_cast<uint8_t>(kCgaStatusRetrace | kCgaStatusVerticalRetrace) : 0;
}

void ResetVideo() {
  for (int i = 0; i < kVideoBytes; i += 2) {
    video.memory[i] = ' ';
    video.memory[i + 1] = 0x07;
  }
  video.cursorRow = 0;
  video.cursorCol = 0;
  // The monochrome choice survives a reset, so it selects the default shape here.
  video.cursorShape = video.monochrome ? 0x0B0C : 0x0607;
  video.statusToggle = 0;
}

}  // namespace pc
