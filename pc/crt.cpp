/*
 * Turns text into character and attribute bytes in video memory, kept inside a shared window. The
 * cursor position lives with the BIOS, not here: it is fetched and set in 0-based screen cells,
 * and the public functions convert to and from 1-based window coordinates. Write runs each
 * character through PutChar, which wraps and scrolls. Keys come from the BIOS buffer, with an
 * extended key's scan code held here between two ReadKey calls.
 */
#include "pc/crt.h"

#include <cstring>
#include <string>

#include "pc/bios_keyboard.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/video.h"

namespace pc {
void RingHostBell();  // machine.cpp
}

namespace pc::crt {

uint8_t TextAttr = 0x07;

// Window corners, 0-based screen cells, inclusive.
static struct {
  int minX = 0, minY = 0, maxX = kScreenCols - 1, maxY = kScreenRows - 1;
  // Meaningful only while scanPending is set; the flag, not a zero value, tells whether a code is
  // waiting.
  uint8_t pendingScan = 0;
  bool scanPending = false;
} crt;

static uint8_t* Cell(int x, int y) { return VideoMemory() + y * kRowBytes + x * 2; }

static void CursorAt(int* x, int* y) {
  uint8_t row = 0, col = 0;
  BiosGetCursorPos(&row, &col);
  *x = col;
  *y = row;
}

static void PlaceCursor(int x, int y) { BiosSetCursorPos(static_cast<uint8_t>(y), static_cast<uint8_t>(x)); }

static void FillRow(int y, int fromX, int toX) {
  for (int x = fromX; x <= toX; ++x) {
    uint8_t* cell = Cell(x, y);
    cell[0] = ' ';
    cell[1] = TextAttr;
  }
}

static void ScrollWindowUp() {
  int width = (crt.maxX - crt.minX + 1) * 2;
  // Going from the top down, each row is copied before the next pass overwrites it. Cells outside
  // the window's columns stay as they are.
  for (int y = crt.minY; y < crt.maxY; ++y) memmove(Cell(crt.minX, y), Cell(crt.minX, y + 1), width);
  FillRow(crt.maxY, crt.minX, crt.maxX);
}

void TextColor(uint8_t colour) {
  // Colours 0..15, plus 128 (Blink) for a blinking foreground.
  TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | (colour & 0x8F));
}

void TextBackground(uint8_t colour) {
  // Mask 8Fh keeps the foreground and blink bits: from 07h, colour 1 gives 17h. Colours above 7
  // lose their high bits, so they cannot switch blinking on.
  TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((colour & 0x07) << 4));
}

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  crt.minX = x1 - 1;
  crt.minY = y1 - 1;
  crt.maxX = x2 - 1;
  crt.maxY = y2 - 1;
  PlaceCursor(crt.minX, crt.minY);
}

int WindMinX() { return crt.minX + 1; }
int WindMinY() { return crt.minY + 1; }
int WindMaxX() { return crt.maxX + 1; }
int WindMaxY() { return crt.maxY + 1; }

void GotoXY(int x, int y) {
  int sx = crt.minX + x - 1;
  int sy = crt.minY + y - 1;
  if (x < 1 || y < 1 || sx > crt.maxX || sy > crt.maxY) return;
  PlaceCursor(sx, sy);
}

int WhereX() {
  int x = 0, y = 0;
  CursorAt(&x, &y);
  return x - crt.minX + 1;
}

int WhereY() {
  int x = 0, y = 0;
  CursorAt(&x, &y);
  return y - crt.minY + 1;
}

static void LineFeed(int* y) {
  if (*y < crt.maxY) {
    ++*y;
  } else {
    ScrollWindowUp();
  }
}

static void PutChar(char c, int* x, int* y) {
  uint8_t code = static_cast<uint8_t>(c);
  switch (code) {
    case 7:
      RingHostBell();
      return;
    case 8:
      if (*x > crt.minX) --*x;
      return;
    case 10:
      LineFeed(y);
      return;
    case 13:
      *x = crt.minX;
      return;
    default:
      break;
  }
  uint8_t* cell = Cell(*x, *y);
  cell[0] = code;
  cell[1] = TextAttr;
  // The wrap comes right after the last column is filled, so a character in the window's bottom
  // right cell scrolls the window at once.
  if (++*x > crt.maxX) {
    *x = crt.minX;
    LineFeed(y);
  }
}

void Write(std::string_view text) {
  int x = 0, y = 0;
  CursorAt(&x, &y);
  // A cursor left outside the window (by BIOS calls) starts at its corner.
  if (x < crt.minX || x > crt.maxX || y < crt.minY || y > crt.maxY) {
    x = crt.minX;
    y = crt.minY;
  }
  for (char c : text) PutChar(c, &x, &y);
  PlaceCursor(x, y);
  Service();
}

void Write(char c) { Write(std::string_view(&c, 1)); }

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void WriteInt(long value, int width) {
  std::string digits = std::to_string(value);
  // A number wider than width is written whole, so -123 in width 2 takes four columns.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  Write(digits);
}

void ClrScr() {
  for (int y = crt.minY; y <= crt.maxY; ++y) FillRow(y, crt.minX, crt.maxX);
  PlaceCursor(crt.minX, crt.minY);
  Service();
}

void ClrEol() {
  int x = 0, y = 0;
  CursorAt(&x, &y);
  if (y < crt.minY || y > crt.maxY) return;
  FillRow(y, x < crt.minX ? crt.minX : x, crt.maxX);
  Service();
}

void Delay(unsigned ms) { pc::Delay(ms); }
void Sound(unsigned hz) { pc::Sound(hz); }
void NoSound() { pc::NoSound(); }

// A held scan code counts as a key, or a loop polling here would miss the second half of an
// extended key.
bool KeyPressed() { return crt.scanPending || BiosKeyAvailable(); }

char ReadKey() {
  if (crt.scanPending) {
    crt.scanPending = false;
    return static_cast<char>(crt.pendingScan);
  }
  uint16_t key = BiosReadKey();
  uint8_t character = static_cast<uint8_t>(key & 0xFF);
  // F1 arrives as 3B00h: this call returns 0 and the next returns 3Bh without touching the BIOS
  // buffer.
  if (character == 0) {
    crt.pendingScan = static_cast<uint8_t>(key >> 8);
    crt.scanPending = true;
  }
  return static_cast<char>(character);
}

void ResetCrt() {
  TextAttr = 0x07;
  crt.minX = 0;
  crt.minY = 0;
  crt.maxX = kScreenCols - 1;
  crt.maxY = kScreenRows - 1;
  crt.scanPending = false;
  crt.pendingScan = 0;
}

}  // namespace pc::crt
