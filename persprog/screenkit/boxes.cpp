/*
 * Runs the one-line boxes on top of DrawBox. Both routines place their box with PlaceBox, hand the
 * saved region back through region, park the cursor at (1, 1) and leave the style's exit attribute
 * set. InputBox adds a key loop that keeps the typed text in a buffer and rewrites it inside the
 * frame after an ordinary key.
 */
#include "persprog/screenkit/boxes.h"

#include <algorithm>

#include "pc/crt.h"
#include "persprog/screenkit/sounds.h"

namespace persprog {

static constexpr char kEnter = 13;
static constexpr char kEsc = 27;
static constexpr char kBackspace = 8;

static char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares as unsigned, so that codes above 127 rank above the ASCII ones even where char is
// signed.
static bool InRange(char c, char low, char high) {
  auto u = static_cast<unsigned char>(c);
  return u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high);
}

std::string InputBox(int column, int row, int width, std::string_view title, uint16_t cursorShape,
                     ScreenRegion*& region, const FrameStyle& style, char low, char high,
                     bool upperCase, bool& escaped) {
  BoxPlace place = PlaceBox(column, row, width);
  std::string blank(static_cast<size_t>(place.width), ' ');
  uint8_t attr = style.itemAttr;
  region = DrawBox(place, 1, title, &blank, &attr, style);
  pc::crt::TextAttr = style.itemAttr;

  int x = place.x, y = place.y, w = place.width;
  std::string buffer;
  char key = 0;
  while (key != kEnter && key != kEsc) {
    int p = static_cast<int>(buffer.size());
    // The cursor stops on the last cell of a full field: with width 10 and 10 characters typed it
    // stays at x + 10, not on the frame at x + 11.
    pc::crt::GotoXY(std::min(x + 1 + p, x + w), y + 1);
    SetCursorShape(cursorShape);
    key = pc::crt::ReadKey();
    if (key == 0) {
      pc::crt::ReadKey();  // the scan code of an extended key: ignored
      continue;
    }
    if (upperCase) key = UpperCase(key);
    // The range is tested before the editing keys, so low to high must leave out 8, 13 and 27.
    if (InRange(key, low, high) && p < w) {
      buffer += key;
    } else if (key == kBackspace && p > 0) {
      // Character p stands at x + p, as the text begins at x + 1. It is blanked here because the
      // rewrite below draws only what is left.
      pc::crt::GotoXY(x + p, y + 1);
      pc::crt::Write(' ');
      buffer.pop_back();
    } else if (key != kEnter && key != kEsc) {
      ErrorBeep();
    }
    pc::crt::GotoXY(x + 1, y + 1);
    if (!buffer.empty()) pc::crt::Write(buffer);
  }
  if (key == kEsc) {
    // Enter on an empty field also returns an empty text, so only escaped tells the two apart.
    escaped = true;
    buffer.clear();
  }
  pc::crt::GotoXY(1, 1);
  pc::crt::TextAttr = style.exitAttr;
  return buffer;
}

void MessageBox(int column, int row, std::string_view text, ScreenRegion*& region,
                const FrameStyle& style) {
  // PlaceBox may cut the width near the right edge; the text is then cut with it.
  BoxPlace place = PlaceBox(column, row, static_cast<int>(text.size()));
  std::string line(text);
  uint8_t attr = style.itemAttr;
  region = DrawBox(place, 1, {}, &line, &attr, style);
  pc::crt::GotoXY(1, 1);
  pc::crt::TextAttr = style.exitAttr;
}

}  // namespace persprog
