/*
 * Keeps a stack of text windows on the screen by exchanging cells: a shown window's buffer holds
 * what lies under it, a hidden one's its own picture. An exchange undoes itself, so a covered
 * window is reached by swapping windows off from the top down and back on from the bottom up, on
 * the shadow copy, which then goes to video memory whole. WinWrite chooses between the output
 * target, a hidden window's cells and the held-back buffer. All calls share the state in ws, and
 * InitWindows must run first because ws.top starts null.
 */
#include "kaltune/screen/windows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "kaltune/screen/window_text.h"
#include "pc/video.h"

namespace kaltune {

// These start as the colour set. A window copies windowAttr when it is made, and the root copies
// it in InitWindows, so a later change does not reach windows that exist already.
uint16_t titleAttr = 0x7000;
uint16_t frameAttr = 0x0C00;
uint16_t listAttr = 0x0200;
uint16_t fieldAttr = 0x2000;
uint16_t setupAttr = 0x0A00;
uint16_t windowAttr = 0x0A00;
uint16_t statusAttr = 0x7000;
uint16_t videoSegment = pc::kColourSegment;

namespace {

constexpr int kShadowBytes = 4096;
constexpr uint8_t kBlankAttr = 0x07;

// Double-line frame glyphs.
constexpr uint8_t kFrameTopLeft = 0xC9;
constexpr uint8_t kFrameTopRight = 0xBB;
constexpr uint8_t kFrameBottomLeft = 0xC8;
constexpr uint8_t kFrameBottomRight = 0xBC;
constexpr uint8_t kFrameHorizontal = 0xCD;
constexpr uint8_t kFrameVertical = 0xBA;
constexpr uint8_t kDividerVertical = 0xB3;
constexpr uint8_t kDividerBottomJunction = 0xCF;

// Cursor shapes (start, end scan line).
constexpr uint8_t kCursorMonoStart = 0x0B, kCursorMonoEnd = 0x0C;
constexpr uint8_t kCursorColourStart = 0x07, kCursorColourEnd = 0x08;
constexpr uint8_t kCursorOffStart = 0x2E, kCursorOffEnd = 0x0F;
constexpr int kCursorStackSize = 9;

// The stack runs from top through below to root, and back up through above. The root is not in the
// windows vector and has no cells, so a loop that swaps must stop before it.
struct {
  std::array<uint8_t, kShadowBytes> shadow{};
  bool targetIsShadow = false;       // output target: shadow screen or video memory
  bool savedTargetIsShadow = false;  // the target before Select
  Window root;
  Window* top = nullptr;
  Window* selected = nullptr;  // the real top during a Select
  bool deferredFlag = false;   // some covered window has held text back
  // Held by unique_ptr so that a window keeps its address when the vector grows; callers and the
  // above and below links hold plain pointers.
  std::vector<std::unique_ptr<Window>> windows;
  bool cursorVisible = true;
  bool cursorStack[kCursorStackSize + 1] = {};  // entries 1..9
  int cursorDepth = 0;
} ws;

// Asked anew for each write, because Select and Deselect change the answer; a pointer kept across
// them would address the wrong buffer.
uint8_t* Target() { return ws.targetIsShadow ? ws.shadow.data() : pc::VideoMemory(); }

// The window's frame top-left cell in an 80-column screen buffer.
uint8_t* FrameIn(Window* w, uint8_t* screen) { return screen + (w->position - kTextOriginOffset); }

// The attribute travels in the high byte of the word: 0x7000 stores 0x70 beside the character.
void PutCell(uint8_t* cell, uint8_t c, uint16_t attr) {
  cell[0] = c;
  cell[1] = static_cast<uint8_t>(attr >> 8);
}

// Exchanges the window's cells with the screen cells under it.
void Swap(Window* w, uint8_t* screen) {
  // One row of scratch space is enough because CreateWindow limits the width to the screen's
  // columns. A second call restores both sides, provided that windows swapped on in between have
  // been swapped off again.
  uint8_t* frame = FrameIn(w, screen);
  size_t rowBytes = static_cast<size_t>(w->width) * 2;
  uint8_t temp[pc::kRowBytes];
  for (int row = 0; row < w->height; ++row) {
    uint8_t* own = w->cells.data() + row * rowBytes;
    uint8_t* there = frame + row * pc::kRowBytes;
    memcpy(temp, there, rowBytes);
    memcpy(there, own, rowBytes);
    memcpy(own, temp, rowBytes);
  }
}

void VideoToShadow() { memcpy(ws.shadow.data(), pc::VideoMemory(), pc::kVideoBytes); }
void ShadowToVideo() { memcpy(pc::VideoMemory(), ws.shadow.data(), pc::kVideoBytes); }

std::string_view DeferredText(Window* w) {
  return {reinterpret_cast<const char*>(w->deferred), w->deferredLength};
}

// Held-back text of a window that is fully exposed in screen (the top, or
// one about to be hidden) goes in now, so that later writes stay in order.
void ApplyDeferred(Window* w, uint8_t* screen) {
  if (w->deferredLength == 0) return;
  InterpretText(w, FrameIn(w, screen), pc::kScreenCols, DeferredText(w));
  w->deferredLength = 0;
}

// For a window that has just been swapped off: its cells then hold its own picture, so the row
// length is its width and not the screen's.
void ApplyDeferredToCells(Window* w) {
  if (w->deferredLength == 0) return;
  InterpretText(w, w->cells.data(), w->width, DeferredText(w));
  w->deferredLength = 0;
}

// Clears both links of w, so a caller that still needs a neighbour reads it first, as Display does
// with above and HideTop with below. Moving ws.top is left to the caller.
void Unlink(Window* w) {
  if (w->below) w->below->above = w->above;
  if (w->above) w->above->below = w->below;
  w->above = w->below = nullptr;
  w->shown = 0;
}

// Fills the buffer and flushes whenever it is full. With 300 characters and an empty buffer, 255
// are held, the flush applies them, and the second round holds the remaining 45.
void Defer(Window* w, std::string_view text) {
  ws.deferredFlag = true;
  for (;;) {
    size_t room = static_cast<size_t>(kDeferredLimit - w->deferredLength);
    size_t take = std::min(room, text.size());
    memcpy(w->deferred + w->deferredLength, text.data(), take);
    w->deferredLength = static_cast<uint8_t>(w->deferredLength + take);
    text.remove_prefix(take);
    if (text.empty()) return;
    FlushDeferred();
    if (!w->shown || w == ws.top) {  // the flush ended a selection that covered it
      WinWrite(w, text);
      return;
    }
    // The flush has cleared the flag; without setting it again, the rest of the text would be held
    // where the next FlushDeferred returns early.
    ws.deferredFlag = true;
  }
}

void BuildFrame(Window* w, std::string_view title) {
  int width = w->width, height = w->height;
  auto cell = [w](int row, int col) { return w->cells.data() + (row * w->width + col) * 2; };
  for (int i = 0; i < width * height; ++i) PutCell(w->cells.data() + i * 2, ' ', kBlankAttr << 8);
  PutCell(cell(0, 0), kFrameTopLeft, frameAttr);
  PutCell(cell(0, width - 1), kFrameTopRight, frameAttr);
  for (int col = 1; col < width - 1; ++col) PutCell(cell(0, col), ' ', titleAttr);
  // The title begins at frame column 2 and must leave the right corner alone: at width 20 there is
  // room for 17 characters, columns 2 to 18.
  size_t titleRoom = static_cast<size_t>(width - 3);
  for (size_t i = 0; i < title.size() && i < titleRoom; ++i)
    PutCell(cell(0, static_cast<int>(i) + 2), static_cast<uint8_t>(title[i]), titleAttr);
  for (int row = 1; row < height - 1; ++row) {
    PutCell(cell(row, 0), kFrameVertical, frameAttr);
    PutCell(cell(row, width - 1), kFrameVertical, frameAttr);
  }
  PutCell(cell(height - 1, 0), kFrameBottomLeft, frameAttr);
  for (int col = 1; col < width - 1; ++col) PutCell(cell(height - 1, col), kFrameHorizontal, frameAttr);
  PutCell(cell(height - 1, width - 1), kFrameBottomRight, frameAttr);
}

// Writes width cells of text-then-blanks from cell on, at most limit of them.
void WriteCells(uint8_t* cell, int width, int limit, std::string_view text, uint16_t attr) {
  // Text longer than count is cut, and a count of zero or less writes nothing.
  int count = std::min(width, limit);
  for (int i = 0; i < count; ++i) {
    uint8_t c = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
    PutCell(cell + i * 2, c, attr);
  }
}

// Only the frame and field attributes differ between the two sets.
void SetAttributes(bool monochrome) {
  titleAttr = 0x7000;
  frameAttr = monochrome ? 0x0700 : 0x0C00;
  listAttr = 0x0200;
  fieldAttr = monochrome ? 0x7000 : 0x2000;
  setupAttr = 0x0A00;
  windowAttr = 0x0A00;
  statusAttr = 0x7000;
}

}  // namespace

uint16_t DetectVideo() {
  // Bit 7 is masked off first, so a mode byte of 0x87 is still tested as mode 7.
  uint8_t mode = pc::BiosVideoMode() & 0x7F;
  bool monochrome = mode == 0 || mode == 2 || mode == 7;
  videoSegment = monochrome ? pc::kMonoSegment : pc::kColourSegment;
  SetAttributes(monochrome);
  return videoSegment;
}

void InitWindows() {
  DetectVideo();
  for (int i = 0; i < kShadowBytes; i += 2) {
    ws.shadow[i] = ' ';
    ws.shadow[i + 1] = kBlankAttr;
  }
  ws.cursorDepth = 0;
  ws.cursorVisible = true;
  ws.selected = nullptr;
  ws.deferredFlag = false;
  ws.targetIsShadow = ws.savedTargetIsShadow = false;
  // Destroys the windows, so pointers that callers got from CreateWindow are dead from here on.
  ws.windows.clear();

  Window& root = ws.root;
  root = Window{};
  root.width = pc::kScreenCols;
  root.height = pc::kScreenRows;
  // The root has no frame, so its text origin is the screen's first cell; PlaceHardwareCursor then
  // works for it without a special case.
  root.position = 0;
  root.shown = 1;
  root.attribute = windowAttr;
  uint8_t row = 0, col = 0;
  pc::BiosGetCursorPos(&row, &col);
  root.cursorRow = row;
  root.cursorCol = col;
  ws.top = &root;
}

Window* RootWindow() { return &ws.root; }
Window* TopWindow() { return ws.top; }

void CreateWindow(int x, int y, int w, int h, Window** window, std::string_view title) {
  // The size is limited before the place, since the place's range depends on it: x = 70 with w =
  // 20 becomes x = 60. Width 5 and height 4 leave exactly one text cell after frame, title and
  // margins.
  w = std::clamp(w, 5, pc::kScreenCols);
  h = std::clamp(h, 4, pc::kScreenRows);
  x = std::clamp(x, 0, pc::kScreenCols - w);
  y = std::clamp(y, 0, pc::kScreenRows - h);
  ws.windows.push_back(std::make_unique<Window>());
  Window* made = ws.windows.back().get();
  made->width = static_cast<uint8_t>(w);
  made->height = static_cast<uint8_t>(h);
  // For x = 10 and y = 5 this is 800 + 20 + 324 = 1144, the text origin; FrameIn takes the 324 off
  // again.
  made->position = static_cast<uint16_t>(y * pc::kRowBytes + x * 2 + kTextOriginOffset);
  made->attribute = windowAttr;
  made->cells.assign(static_cast<size_t>(w) * h * 2, 0);
  BuildFrame(made, title);
  *window = made;
}

void Display(Window* window) {
  Deselect();
  if (window == nullptr || window == &ws.root) return;
  if (window->shown && window == ws.top) return;
  bool fromMiddle = window->shown != 0;
  // A covered window is taken out of the middle on the shadow copy: everything down to and
  // including it comes off, it is unlinked, and the windows that stood above it go back on.
  if (fromMiddle) {
    VideoToShadow();
    for (Window* w = ws.top;; w = w->below) {
      Swap(w, ws.shadow.data());
      if (w == window) break;
    }
    // Must be read before Unlink clears it.
    Window* wasAbove = window->above;
    Unlink(window);
    ApplyDeferredToCells(window);
    for (Window* w = wasAbove; w; w = w->above) Swap(w, ws.shadow.data());
  }
  // A window that comes from the middle was not the top, so ws.top is still the right neighbour
  // here.
  ws.top->above = window;
  window->below = ws.top;
  window->above = nullptr;
  window->shown = 1;
  ws.top = window;
  PlaceHardwareCursor();
  if (fromMiddle) {
    Swap(window, ws.shadow.data());
    ShadowToVideo();
  } else {
    Swap(window, pc::VideoMemory());
  }
}

void HideTop() {
  Deselect();
  Window* leaving = ws.top;
  if (leaving == &ws.root) return;
  // The top can have held-back text, for instance from a write made while another window was
  // selected. It must go in before the swap, which carries the finished picture into the window's
  // cells.
  ApplyDeferred(leaving, pc::VideoMemory());
  Swap(leaving, pc::VideoMemory());
  ws.top = leaving->below;
  Unlink(leaving);
  if (ws.top != &ws.root) ApplyDeferred(ws.top, pc::VideoMemory());
  PlaceHardwareCursor();
}

void Select(Window* window) {
  Deselect();
  if (window == nullptr || window == ws.top || !window->shown || window == &ws.root) return;
  // The links stay as they are; ws.top merely points lower for a while, so Deselect can find the
  // windows it has to put back by following above.
  ws.selected = ws.top;
  VideoToShadow();
  for (Window* w = ws.top; w != window; w = w->below) Swap(w, ws.shadow.data());
  ws.top = window;
  ws.savedTargetIsShadow = ws.targetIsShadow;
  ws.targetIsShadow = true;
}

void Deselect() {
  if (ws.selected == nullptr) return;
  // Works from the bottom up, the reverse of Select. The shadow then replaces the whole screen, so
  // whatever went straight to video memory during the selection is overwritten.
  for (Window* w = ws.top->above; w; w = w->above) Swap(w, ws.shadow.data());
  ws.top = ws.selected;
  ws.selected = nullptr;
  ShadowToVideo();
  ws.targetIsShadow = ws.savedTargetIsShadow;
  PlaceHardwareCursor();
}

void WinWrite(Window* window, std::string_view text) {
  if (window == nullptr) {
    FlushDeferred();
  } else if (window == &ws.root) {
    // The root is the bare screen: nothing writes into it.
  } else if (window == ws.top) {
    // Older held-back text goes in first, or it would later land on top of this text.
    ApplyDeferred(window, Target());
    InterpretText(window, FrameIn(window, Target()), pc::kScreenCols, text);
    PlaceHardwareCursor();
  } else if (window->shown) {
    Defer(window, text);
  } else {
    InterpretText(window, window->cells.data(), window->width, text);
  }
}

void FlushDeferred() {
  // With nothing held back the call ends before Deselect, so a selection stays in force.
  if (!ws.deferredFlag) return;
  Deselect();
  uint8_t* shadow = ws.shadow.data();
  VideoToShadow();
  // Once the windows above it are off, each window lies fully exposed in the shadow and its text
  // can be written at screen pitch before it comes off too.
  for (Window* w = ws.top; w != &ws.root; w = w->below) {
    ApplyDeferred(w, shadow);
    Swap(w, shadow);
  }
  for (Window* w = ws.root.above; w; w = w->above) Swap(w, shadow);
  ShadowToVideo();
  ws.deferredFlag = false;
}

// A cell may lie in the side margins (text column -1 and w - 4): layouts
// such as the channel list's put their outer cells there. The frame is
// never written.
void PutText(int column, int row, int width, std::string_view text) {
  Window* top = ws.top;
  if (top == &ws.root || row < 0 || row > top->height - 4) return;
  // At width 20 this is column 16, the margin beside the frame. A text starting at column 14 thus
  // gets at most 3 cells.
  int lastColumn = top->width - 4;  // the right margin
  if (column < -1 || column > lastColumn) return;
  uint8_t* cell = FrameIn(top, Target()) + ((row + 2) * pc::kScreenCols + column + 2) * 2;
  WriteCells(cell, width, lastColumn - column + 1, text, top->attribute);
}

void PutTitle(int column, int width, std::string_view text) {
  Window* top = ws.top;
  if (top == &ws.root || column < 0) return;
  int first = column + 2;  // the title's first character stands at frame column 2
  int last = top->width - 2;
  if (first > last) return;
  WriteCells(FrameIn(top, Target()) + first * 2, width, last - first + 1, text, titleAttr);
}

void GotoWin(int column, int row) {
  Window* top = ws.top;
  if (top == &ws.root) return;
  top->cursorRow = static_cast<uint16_t>(std::clamp(row, 0, top->height - 4));
  top->cursorCol = static_cast<uint16_t>(std::clamp(column, 0, top->width - 4));
  PlaceHardwareCursor();
}

void DrawDividers(Window* window, std::initializer_list<int> columns) {
  // The lines go into the window's own cells, which hold its picture only while it is hidden.
  // Columns count from the frame's left edge here, not from the text origin as in PutText.
  if (window == nullptr || window->shown) return;
  int width = window->width, height = window->height;
  for (int col : columns) {
    if (col < 0 || col >= width) continue;
    for (int row = 1; row < height - 1; ++row)
      PutCell(window->cells.data() + (row * width + col) * 2, kDividerVertical, frameAttr);
    PutCell(window->cells.data() + ((height - 1) * width + col) * 2, kDividerBottomJunction, frameAttr);
  }
}

void StatusText(int column, int width, std::string_view text) {
  if (column < 0 || column >= pc::kScreenCols) return;
  WriteCells(Target() + column * 2, width, pc::kScreenCols - column, text, statusAttr);
}

void PlaceHardwareCursor() {
  Window* top = ws.top;
  // For the window at x = 10, y = 5 with its cursor at row 3, column 4: 572 + 240 + 4 = 816, which
  // is screen row 10, column 16.
  int cell = top->position / 2 + top->cursorRow * pc::kScreenCols + top->cursorCol;
  int row = std::min(cell / pc::kScreenCols, pc::kScreenRows - 1);
  pc::BiosSetCursorPos(static_cast<uint8_t>(row), static_cast<uint8_t>(cell % pc::kScreenCols));
}

void CursorOn() {
  if (videoSegment == pc::kMonoSegment) pc::BiosSetCursorShape(kCursorMonoStart, kCursorMonoEnd);
  else pc::BiosSetCursorShape(kCursorColourStart, kCursorColourEnd);
  ws.cursorVisible = true;
}

void CursorOff() {
  pc::BiosSetCursorShape(kCursorOffStart, kCursorOffEnd);
  ws.cursorVisible = false;
}

void PushCursor(bool visible) {
  // Entry 0 is unused, so the depth is also the index of the newest entry. With nine saved, a
  // further push stores nothing but still switches the cursor.
  if (ws.cursorDepth < kCursorStackSize) ws.cursorStack[++ws.cursorDepth] = ws.cursorVisible;
  if (visible) CursorOn();
  else CursorOff();
}

// An unbalanced pop finds nothing saved, which counts as hidden.
void PopCursor() {
  bool visible = false;
  if (ws.cursorDepth > 0) visible = ws.cursorStack[ws.cursorDepth--];
  if (visible) CursorOn();
  else CursorOff();
}

bool CursorIsOn() { return ws.cursorVisible; }

}  // namespace kaltune
