// kaltune's window system: framed text windows stacked over a frameless
// root window on the 80 x 25 text screen.
//
// Each window owns a cell buffer that holds its own picture while it is
// hidden and the screen area it covers while it is shown, so showing,
// hiding and raising a window is a swap of cells and never a redraw. Text
// reaches a window through WinWrite's interpreter (window_text.h), which
// knows the control codes and escape sequences of message texts.
//
// Callers may rely on: positions are 0-based inside the text area; no call
// reports an error, out-of-range positions are limited and characters past
// the last column dropped; windows are made once by CreateWindow and live
// until the next InitWindows; only the top window (or the one picked by
// Select) takes PutText, PutTitle and GotoWin.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kaltune {

// Text origin of a window relative to its frame's top-left cell, as a screen
// byte offset: two rows (title bar, margin) and two columns (frame, margin).
constexpr uint16_t kTextOriginOffset = 2 * 160 + 2 * 2;  // 324

constexpr int kDeferredLimit = 255;  // characters a covered window can hold back

// Escape states of the interpreter, kept in the window between calls.
enum EscapeState : uint16_t {
  kEscNormal = 0,
  kEscStarted = 1,   // after ESC
  kEscAddressColumn = 2,  // after ESC "=": column byte next
  kEscAddressRow = 3,  // after the column byte: row byte next
  kEscAttributeG = 4,    // after ESC "G": colour table index next
  kEscForegroundH = 5,    // after ESC "H": foreground next
  kEscBackgroundI = 6,    // after ESC "I": background next
};

struct Window {
  uint8_t width = 0;   // outer width, frame included
  uint8_t height = 0;  // outer height, frame included
  uint16_t position = 0;  // screen byte offset of the text origin: y*160 + x*2 + 324
  uint16_t cursorRow = 0;  // text cursor, 0-based in the text area
  uint16_t cursorCol = 0;  // may stand one past the last column
  uint8_t shown = 0;       // 1 while on the stack
  uint16_t escapeState = kEscNormal;
  uint16_t attribute = 0;  // text attribute in the high byte, 0 in the low byte
  Window* above = nullptr;
  Window* below = nullptr;
  uint8_t deferredLength = 0;
  uint8_t deferred[kDeferredLimit] = {};
  std::vector<uint8_t> cells;  // width * height cells of (character, attribute)
};

// Attribute words (attribute << 8), set by DetectVideo for colour or
// monochrome.
extern uint16_t titleAttr;   // title bars
extern uint16_t frameAttr;   // frames and divider lines
extern uint16_t listAttr;    // list windows of the main screen
extern uint16_t fieldAttr;   // item being chosen
extern uint16_t setupAttr;   // setup window and edited fields
extern uint16_t windowAttr;  // initial text attribute of every window
extern uint16_t statusAttr;  // status bar

// Video segment found by DetectVideo: 0B000h monochrome, 0B800h colour.
extern uint16_t videoSegment;

// Asks the BIOS for the video mode; modes 0, 2 and 7 are monochrome. Sets
// the attribute table to match and returns the segment.
uint16_t DetectVideo();

// Start of the window system: DetectVideo, a blank shadow screen, no
// selection, nothing deferred, the cursor stack empty and visible, and the
// root window (the whole screen, cursor where the screen cursor is) on top.
// Forgets every window made before.
void InitWindows();

Window* RootWindow();
Window* TopWindow();

// Makes a hidden window with a double-line frame and the title on its top
// row. The window is moved and sized to lie on the screen and to keep at
// least one text row and column.
void CreateWindow(int x, int y, int w, int h, Window** window, std::string_view title);

// Shows the window, or raises it to the top when it is covered.
void Display(Window* window);

// Takes the top window off the screen, keeping its picture. Never the root.
void HideTop();

// Makes a covered window the target of PutText and WinWrite, composing on
// the shadow screen; Deselect puts the real top back and shows the result.
void Select(Window* window);
void Deselect();

// Writes text through the interpreter: directly into the top window, into
// the cells of a hidden one, or held back for a covered one (shown at the
// next FlushDeferred). A null window means FlushDeferred.
void WinWrite(Window* window, std::string_view text);

// Applies every covered window's held-back text, composing off-screen.
void FlushDeferred();

// Writes exactly width cells (the text, then blanks) at (column, row) of
// the top window's text area, in its attribute; no control codes. Cells
// may reach into the side margins (column -1 and one past the last text
// column), never into the frame.
void PutText(int column, int row, int width, std::string_view text);

// Writes width cells into the top window's title bar, column cells right of
// the title's first character, in titleAttr.
void PutTitle(int column, int width, std::string_view text);

// Moves the top window's cursor (limited to the text area and one past its
// last column) and the hardware cursor.
void GotoWin(int column, int row);

// Vertical divider lines at the given window columns, through the margin
// template so that they survive clearing and scrolling. For hidden windows.
void DrawDividers(Window* window, std::initializer_list<int> columns);

// Writes width cells (the text, then blanks) at the column of the status
// bar (screen row 0) into the current output target.
void StatusText(int column, int width, std::string_view text);

// Cursor visibility and its stack of nine saved states.
void CursorOn();
void CursorOff();
void PushCursor(bool visible);
void PopCursor();
bool CursorIsOn();

// Puts the hardware cursor at the top window's text cursor.
void PlaceHardwareCursor();

}  // namespace kaltune
