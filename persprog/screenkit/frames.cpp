/*
 * Places and draws the boxes of the screen kit and sets up the styles they use. StartScreenKit
 * must run before a box is drawn, as the styles are all zero until then. A box passes from
 * PlaceBox, which fits it to the screen, to DrawBox, which saves the area and then writes edges,
 * rows and shadow. The drawing helpers change the shared TextAttr as they go, so a caller sets the
 * attribute it wants once drawing is over.
 */
#include "persprog/screenkit/frames.h"

#include <algorithm>

#include "pc/crt.h"
#include "pc/video.h"

namespace persprog {

FrameStyle DoubleFrame{};
FrameStyle SingleFrame{};
FrameStyle ShadeFrame{};
FrameStyle BlockFrame{};
uint8_t BaseAttr = 0x70;
MenuItems menuItems{};

// Pads to 81 characters so that index 80 exists; the text before it is unchanged. A row assigned a
// new short text loses its mark.
void SetRowMark(MenuItems& items, int row, char mark) {
  std::string& text = items[row];
  if (text.size() <= kMarkIndex) text.resize(kMarkIndex + 1, ' ');
  text[kMarkIndex] = mark;
}

bool RowMarked(const MenuItems& items, int row) {
  const std::string& text = items[row];
  return text.size() > kMarkIndex && text[kMarkIndex] == kRowMark;
}

// Characters 0..7 of a style, code page 437.
static FrameStyle MakeStyle(const uint8_t (&chars)[8], bool monochrome) {
  FrameStyle style{};
  style.topLeft = chars[0];
  style.topRight = chars[1];
  style.bottomLeft = chars[2];
  style.bottomRight = chars[3];
  style.leftSide = chars[4];
  style.rightSide = chars[5];
  style.topLine = chars[6];
  style.bottomLine = chars[7];
  style.itemAttr = 0x70;
  style.frameAttr = 0x70;
  style.shadowAttr = monochrome ? 0x00 : 0x08;
  style.barAttr = monochrome ? 0x0F : 0x0E;
  style.markAttr = 0x7F;
  // Copies BaseAttr as it is at this moment; a later change of BaseAttr does not reach the style.
  style.exitAttr = BaseAttr;
  return style;
}

void StartScreenKit() {
  pc::crt::WriteLn("Loading menu system");
  pc::crt::Delay(300);
  bool monochrome = pc::BiosVideoMode() == pc::kMonoTextMode;
  // Must come before the MakeStyle calls, or the styles would take the initial 0x70 as exit
  // attribute in monochrome mode too.
  BaseAttr = monochrome ? 0x07 : 0x70;
  DoubleFrame = MakeStyle({201, 187, 200, 188, 186, 186, 205, 205}, monochrome);
  SingleFrame = MakeStyle({218, 191, 192, 217, 179, 179, 196, 196}, monochrome);
  ShadeFrame = MakeStyle({177, 177, 177, 177, 177, 177, 177, 177}, monochrome);
  BlockFrame = MakeStyle({219, 219, 219, 219, 219, 219, 223, 220}, monochrome);
  menuItems[0].clear();
  pc::crt::TextAttr = BaseAttr;
}

BoxPlace PlaceBox(int column, int row, int width) {
  // Column codes need the width to resolve, so this uses the requested width, before the cut
  // below.
  BoxPlace place{ResolveColumn(column, width), row, width};
  if (place.x > 78) place.x = 1;
  // A centred box wider than 78 would start left of the screen.
  if (place.x < 1) place.x = 1;
  if (place.y > 23 || place.y < 1) place.y = 1;
  // The frame and the two shadow columns must end by column 80. At x = 70 a width of 7 just fits
  // (right side at 78, shadow at 79 and 80) and stays, while 8 or more is cut to 6.
  if (77 - place.x < place.width) place.width = 76 - place.x;
  // From x = 77 on the cut gives a negative number, which would turn into a huge size when cast
  // for the row strings.
  if (place.width < 0) place.width = 0;
  return place;
}

// Pre: width is not negative, which PlaceBox ensures.
static std::string Fit(const std::string& text, int width) {
  std::string fitted = text.substr(0, static_cast<size_t>(width));
  fitted.resize(static_cast<size_t>(width), ' ');
  return fitted;
}

// The codes the screen unit acts on instead of showing them.
static bool IsWriteControl(char c) { return c == 7 || c == 8 || c == 10 || c == 13; }

// Writes text at the cursor with every code shown as its glyph: a name or
// text read from disk may hold a line feed or bell, which must not move the
// cursor out of a box or scroll the page. Pre: the text stays on the row.
static void WriteGlyphs(std::string_view text) {
  size_t start = 0;
  // Runs one step past the end so that the last run is written too. For A, B, line feed, C: "AB"
  // goes out at i = 2, the line feed is put in as a glyph, and "C" goes out at i = 4.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsWriteControl(text[i])) continue;
    pc::crt::Write(text.substr(start, i - start));
    start = i + 1;
    if (i == text.size()) break;
    // WhereX and WhereY count from the window's corner, but video memory is addressed from the
    // screen's, so the window origin is added.
    int x = pc::crt::WindMinX() + pc::crt::WhereX() - 1;
    int y = pc::crt::WindMinY() + pc::crt::WhereY() - 1;
    uint8_t* cell = pc::VideoMemory() + (y - 1) * pc::kRowBytes + (x - 1) * 2;
    cell[0] = static_cast<uint8_t>(text[i]);
    cell[1] = pc::crt::TextAttr;
    // Storing the cell directly does not move the cursor, so it is stepped on by hand for the next
    // run.
    pc::crt::GotoXY(pc::crt::WhereX() + 1, pc::crt::WhereY());
  }
}

static void WriteAttr(std::string_view text, uint8_t attr) {
  pc::crt::TextAttr = attr;
  WriteGlyphs(text);
}

// Overload for single frame characters, written without the control code check; the styles built
// here use codes from 177 up.
static void WriteAttr(uint8_t c, uint8_t attr) {
  pc::crt::TextAttr = attr;
  pc::crt::Write(static_cast<char>(c));
}

static void DrawEdge(const BoxPlace& place, int y, uint8_t left, uint8_t line, uint8_t right,
                     std::string_view title, const FrameStyle& style) {
  std::string edge(static_cast<size_t>(place.width), static_cast<char>(line));
  size_t t = title.size();
  // A title wider than the box is dropped, not cut. When the space is uneven the extra cell falls
  // on the right: 5 letters in width 10 start at index 2, with 3 cells after them.
  if (t > 0 && t <= edge.size()) edge.replace((edge.size() - t) / 2, t, title);
  pc::crt::GotoXY(place.x, y);
  WriteAttr(left, style.frameAttr);
  WriteAttr(edge, style.frameAttr);
  WriteAttr(right, style.frameAttr);
}

void DrawBoxRow(const BoxPlace& place, int i, const std::string& text, uint8_t attr,
                const FrameStyle& style) {
  pc::crt::GotoXY(place.x, place.y + i);
  WriteAttr(style.leftSide, style.frameAttr);
  WriteAttr(Fit(text, place.width), attr);
  WriteAttr(style.rightSide, style.frameAttr);
}

ScreenRegion* DrawBox(const BoxPlace& place, int rowCount, std::string_view title,
                      const std::string* rows, const uint8_t* attrs, const FrameStyle& style) {
  // Saved before anything is drawn, so that the region holds what lay under the box and its
  // shadow.
  ScreenRegion* region = SavePlacedRegion(place.x, place.y, place.width, rowCount, true);
  // With x = 10, y = 5, width 20 and 3 rows, the right side is at column 31 and the shadow at 32
  // and 33 on rows 6 to 9; the row below, 10, is shaded from 12 to 33. The top edge has no shadow.
  int shadowX = place.x + place.width + 2;
  DrawEdge(place, place.y, style.topLeft, style.topLine, style.topRight, title, style);
  for (int i = 1; i <= rowCount; ++i) {
    DrawBoxRow(place, i, rows[i - 1], attrs[i - 1], style);
    ShadeCells(shadowX, place.y + i, 2, style.shadowAttr);
  }
  int bottom = place.y + rowCount + 1;
  DrawEdge(place, bottom, style.bottomLeft, style.bottomLine, style.bottomRight, {}, style);
  ShadeCells(shadowX, bottom, 2, style.shadowAttr);
  ShadeCells(place.x + 2, bottom + 1, place.width + 2, style.shadowAttr);
  return region;
}

void OpenFramedWindow(int column, int row, int width, int height, uint16_t cursorShape,
                      ScreenRegion*& region, const FrameStyle& style) {
  BoxPlace place = PlaceBox(column, row, width);
  if (height < 0) height = 0;
  std::vector<std::string> rows(static_cast<size_t>(height));
  std::vector<uint8_t> attrs(static_cast<size_t>(height), style.itemAttr);
  region = DrawBox(place, height, {}, rows.data(), attrs.data(), style);
  // Set only after drawing, because DrawBox works in whole-screen coordinates and GotoXY counts
  // from the window once this is done.
  pc::crt::Window(place.x + 1, place.y + 1, place.x + place.width, place.y + height);
  pc::crt::GotoXY(1, 1);
  SetCursorShape(cursorShape);
  pc::crt::TextAttr = style.exitAttr;
}

void CenterText(int row, std::string_view text) {
  int length = static_cast<int>(text.size());
  if (length >= 1 && length <= 80) {
    // 5 characters start at column 38, and 80 fill the row from column 1.
    pc::crt::GotoXY((80 - length) / 2 + 1, row);
    WriteGlyphs(text);
  }
  pc::crt::GotoXY(1, 1);
}

uint16_t HideCursor() {
  // Read before hiding, so that the caller can hand the result to SetCursorShape to bring the
  // cursor back.
  uint16_t shape = pc::BdaCursorShape();
  pc::BiosSetCursorShape(1, 0);
  return shape;
}

void SetCursorShape(uint16_t shape) {
  pc::BiosSetCursorShape(static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape & 0xFF));
}

}  // namespace persprog
