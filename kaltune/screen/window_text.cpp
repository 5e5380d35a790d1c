/*
 * Applies a string of bytes to one window's text area, changing its cells, cursor and attribute.
 * InterpretText works out the area's limits once, then sends each byte to Normal, Escape or
 * Operand according to the escape state kept in the window, and that handler sets the state for
 * the next byte. The handlers reach cells through TextArea, which turns text positions into
 * addresses in the caller's buffer. Rows are cleared by copying the margin row above the text, so
 * dividers drawn through that row come back with every clear or scroll.
 */
#include "kaltune/screen/window_text.h"

#include <cstring>

namespace kaltune {

const uint8_t kEscGAttributes[16] = {
    0x02, 0x0A, 0x82, 0x8A, 0x20, 0x28, 0xA0, 0xA8,
    0x01, 0x09, 0x81, 0x89, 0x10, 0x18, 0x90, 0x98,
};

namespace {

// One window's text area in a buffer; row and column are text positions.
struct TextArea {
  Window* window;
  uint8_t* frame;
  int pitch;
  int columns;  // w - 4
  // Frame rows 0 and 1 are the top frame and the margin, and row h - 1 is the bottom frame. A
  // height of 6 therefore leaves text rows 0 to 2.
  int lastRow;  // h - 4
  int lastCol;  // w - 5
  bool hasText;

  // A window of fewer than 5 columns or 4 rows has no text area (or no
  // room for a column): nothing is written and the cursor stays at 0.
  bool HasText() const { return hasText; }

  // Text position 0,0 is frame cell 2,2. With a pitch of 80, row 1 column 3 lies (3 * 80 + 5) * 2
  // = 490 bytes after the frame's corner.
  uint8_t* Cell(int row, int col) const { return frame + ((row + 2) * pitch + col + 2) * 2; }
  // The margin row just above the text is the pattern for a cleared row, so anything put there
  // reappears in each row that is cleared.
  const uint8_t* Template() const { return frame + (1 * pitch + 2) * 2; }
  size_t RowBytes() const { return static_cast<size_t>(columns) * 2; }

  void CopyRow(int to, int from) const { memmove(Cell(to, 0), Cell(from, 0), RowBytes()); }
  void ClearRow(int row) const { memmove(Cell(row, 0), Template(), RowBytes()); }

  void ClearAll() const {
    if (!HasText()) return;
    for (int row = 0; row <= lastRow; ++row) ClearRow(row);
  }
  void ScrollUp() const {
    if (!HasText()) return;
    for (int row = 0; row < lastRow; ++row) CopyRow(row, row + 1);
    ClearRow(lastRow);
  }
  void InsertRow(int at) const {
    if (!HasText()) return;
    // Goes from the bottom up, so each row is copied down before its own cells are overwritten.
    // ScrollUp and DeleteRow move rows the other way and so run from the top.
    for (int row = lastRow; row > at; --row) CopyRow(row, row - 1);
    ClearRow(at);
  }
  void DeleteRow(int at) const {
    if (!HasText()) return;
    for (int row = at; row < lastRow; ++row) CopyRow(row, row + 1);
    ClearRow(lastRow);
  }
  void Blank(uint8_t* cell) const {
    cell[0] = ' ';
    cell[1] = static_cast<uint8_t>(window->attribute >> 8);
  }
  void InsertBlank(int row, int col) const {
    if (!HasText() || col > lastCol) return;
    // In a window 20 wide lastCol is 15, so inserting at column 3 moves 12 cells and the character
    // in column 15 is lost. At column 15 nothing moves and only the blank is written.
    memmove(Cell(row, col + 1), Cell(row, col), static_cast<size_t>(lastCol - col) * 2);
    Blank(Cell(row, col));
  }
  void DeleteChar(int row, int col) const {
    if (!HasText() || col > lastCol) return;
    memmove(Cell(row, col), Cell(row, col + 1), static_cast<size_t>(lastCol - col) * 2);
    Blank(Cell(row, lastCol));
  }
};

int EscapeOperand(uint8_t c) { return c < 32 ? 0 : c - 32; }

void Normal(const TextArea& area, uint8_t c) {
  Window* w = area.window;
  if (c >= 32) {
    // Text does not wrap. After the last column is filled the cursor rests at lastCol + 1, and
    // further characters are dropped until something moves it back.
    if (area.HasText() && w->cursorCol <= area.lastCol) {
      uint8_t* cell = area.Cell(w->cursorRow, w->cursorCol);
      cell[0] = c;
      cell[1] = static_cast<uint8_t>(w->attribute >> 8);
      ++w->cursorCol;
    }
    return;
  }
  switch (c) {
    case kCtlEscape: w->escapeState = kEscStarted; break;
    case kCtlReturn: w->cursorCol = 0; break;
    case kCtlLineFeed:
      // The column is kept, so text that should start at the left needs a carriage return as well.
      if (w->cursorRow >= area.lastRow) area.ScrollUp();
      else ++w->cursorRow;
      break;
    case kCtlUp: if (w->cursorRow > 0) --w->cursorRow; break;
    case kCtlDown: if (w->cursorRow < area.lastRow) ++w->cursorRow; break;
    case kCtlRight: if (w->cursorCol < area.lastCol) ++w->cursorCol; break;
    case kCtlBackspace: if (w->cursorCol > 0) --w->cursorCol; break;
    case kCtlHome: w->cursorRow = w->cursorCol = 0; break;
    default: break;
  }
}

// The character after ESC.
void Escape(const TextArea& area, uint8_t c) {
  Window* w = area.window;
  // Set before the switch, so an unknown character ends the sequence and is swallowed; only codes
  // that need an operand set another state.
  w->escapeState = kEscNormal;
  switch (c) {
    case '*':
      area.ClearAll();
      w->cursorRow = w->cursorCol = 0;
      break;
    case '=': w->escapeState = kEscAddressColumn; break;
    case 'E': area.InsertRow(w->cursorRow); break;
    case 'R': area.DeleteRow(w->cursorRow); break;
    case 'Q': area.InsertBlank(w->cursorRow, w->cursorCol); break;
    case 'W': area.DeleteChar(w->cursorRow, w->cursorCol); break;
    case 'G': w->escapeState = kEscAttributeG; break;
    case 'H': w->escapeState = kEscForegroundH; break;
    case 'I': w->escapeState = kEscBackgroundI; break;
    case 'j':
      // Moving up from the first row pushes the text down instead, losing the last row.
      if (w->cursorRow == 0) area.InsertRow(0);
      else --w->cursorRow;
      break;
    default: break;
  }
}

void Operand(const TextArea& area, uint8_t c) {
  Window* w = area.window;
  int value = c - 48;
  uint8_t attr = static_cast<uint8_t>(w->attribute >> 8);
  switch (w->escapeState) {
    case kEscAddressColumn: {
      int col = EscapeOperand(c);
      // Operands count from the space character and are limited to the area: '"' (34) gives column
      // 2, and a following '!' (33) gives row 1.
      w->cursorCol = static_cast<uint16_t>(col > area.lastCol ? area.lastCol : col);
      w->escapeState = kEscAddressRow;
      return;
    }
    case kEscAddressRow: {
      int row = EscapeOperand(c);
      w->cursorRow = static_cast<uint16_t>(row > area.lastRow ? area.lastRow : row);
      w->escapeState = kEscNormal;
      return;
    }
    case kEscAttributeG:
      // The character '?' (63) picks entry 15. A value out of range is still consumed but leaves
      // the attribute as it was.
      if (value >= 0 && value < 16) attr = kEscGAttributes[value];
      break;
    case kEscForegroundH:  // foreground bits 0-2
      // With attribute 0Ah, the operand '4' gives 08h | 4 = 0Ch: the intensity bit and the
      // background stay.
      if (value >= 0 && value < 8) attr = static_cast<uint8_t>((attr & 0xF8) | value);
      break;
    case kEscBackgroundI:  // background bits 4-6
      if (value >= 0 && value < 8) attr = static_cast<uint8_t>((attr & 0x8F) | value << 4);
      break;
    default: break;
  }
  w->attribute = static_cast<uint16_t>(attr << 8);
  w->escapeState = kEscNormal;
}

// A window too small for text gets limits of 0, never negative ones, so it
// cannot move the cursor to a negative place or copy a negative number of
// cells.
TextArea AreaOf(Window* window, uint8_t* frame, int pitch) {
  if (window->width < 5 || window->height < 4) return TextArea{window, frame, pitch, 0, 0, 0, false};
  return TextArea{window, frame, pitch, window->width - 4, window->height - 4, window->width - 5, true};
}

}  // namespace

void InterpretText(Window* window, uint8_t* frame, int pitch, std::string_view text) {
  TextArea area = AreaOf(window, frame, pitch);
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    switch (window->escapeState) {
      case kEscNormal: Normal(area, c); break;
      case kEscStarted: Escape(area, c); break;
      default: Operand(area, c); break;
    }
  }
}

}  // namespace kaltune
