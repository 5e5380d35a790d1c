// The screen unit persprog is written against, in the manner of the Turbo
// Pascal CRT unit: a text attribute, a text window, a cursor, writes that
// wrap at the window's right edge and scroll at its bottom, clearing, and
// the keyboard, delay and speaker helpers.
//
// Coordinates are 1-based and relative to the window (GotoXY(1, 1) is the
// window's top-left cell). Writes go straight into video memory (video.h)
// and move the BIOS cursor. Control characters: 7 rings the bell, 8 moves
// back one column, 10 moves down (scrolling at the bottom), 13 returns to
// column 1; every other code is written as its glyph.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::crt {

// The attribute of written characters and of cleared cells (Pascal's
// TextAttr). Starts as 07h.
extern uint8_t TextAttr;

void TextColor(uint8_t colour);        // 0..15, plus 128 to blink
void TextBackground(uint8_t colour);   // bits 4-6

// Window(x1, y1, x2, y2): the screen area writes and clears keep to.
// Ignored when the corners are out of range or crossed. Moves the cursor
// to the window's top-left.
void Window(int x1, int y1, int x2, int y2);

// Current window corners, 1-based screen coordinates.
int WindMinX();
int WindMinY();
int WindMaxX();
int WindMaxY();

// Ignored when outside the window.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

void Write(std::string_view text);
void Write(char c);
void WriteLn(std::string_view text = {});
// Integer in decimal, right-aligned in width (Pascal's Write(n:width)).
void WriteInt(long value, int width = 0);

void ClrScr();  // clears the window and homes the cursor
void ClrEol();  // clears from the cursor to the window's right edge

void Delay(unsigned ms);
void Sound(unsigned hz);
void NoSound();

bool KeyPressed();
// The next key's character; for an extended key 0, and the scan code at
// the next call.
char ReadKey();

// Full-screen window, attribute 07h, cursor home, no pending scan code.
void ResetCrt();

}  // namespace pc::crt
