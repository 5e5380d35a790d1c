// Text video memory, video mode and cursor: what the programs reach through
// segment B800h/B000h, BIOS video services 01h, 02h, 03h and 0Fh, the BIOS
// data area word 0040:0060 and the colour status port 3DAh.
//
// The page is 80 x 25 cells of (character, attribute); cell (row, col),
// 0-based, is at offset row * 160 + col * 2, so region copies work on the
// same bytes the programs' own tables describe.
#pragma once

#include <cstdint>

namespace pc {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kRowBytes = kScreenCols * 2;
constexpr int kVideoBytes = kScreenRows * kRowBytes;  // 4000

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint8_t kColourTextMode = 3;
constexpr uint8_t kMonoTextMode = 7;

// Colour adapter status register: bit 0 display disabled (retrace in
// progress), bit 3 vertical retrace.
constexpr uint16_t kCgaStatusPort = 0x3DA;
constexpr uint8_t kCgaStatusRetrace = 0x01;
constexpr uint8_t kCgaStatusVerticalRetrace = 0x08;

// The text page (4000 bytes). Writes show on the host at the next refresh.
uint8_t* VideoMemory();

// Segment of the text page for the current mode.
uint16_t VideoSegment();

// int 10h function 0Fh: the current video mode (3 colour, 7 monochrome).
uint8_t BiosVideoMode();

// Chooses monochrome (mode 7) or colour (mode 3). Set before the program
// starts; the programs read the mode once.
void SetMonochrome(bool monochrome);

// int 10h function 01h: cursor start and end scan lines. Bit 5 of start
// (0x20) hides the cursor. Kept in the BIOS data area word 0040:0060
// (high byte start, low byte end).
void BiosSetCursorShape(uint8_t startLine, uint8_t endLine);
uint16_t BdaCursorShape();

// int 10h functions 02h and 03h: cursor position, 0-based.
void BiosSetCursorPos(uint8_t row, uint8_t col);
void BiosGetCursorPos(uint8_t* row, uint8_t* col);

// True when the cursor shape hides the cursor.
bool CursorHidden();

// Port 3DAh. Alternates between retrace and display on every read so the
// programs' snow-free write loops run straight through.
uint8_t VideoStatusIn();

// Resets memory (blanks, attribute 07h), cursor (row 0, col 0, shape 6-7).
void ResetVideo();

}  // namespace pc
