/*
 * Shows a pick-list and turns keys into a row number. Both menus first clamp the list with
 * PlacePickList and draw it with DrawPickList. PickMenu then loops, repainting just the rows that
 * change, until a row is chosen or Esc is pressed. PickMenuStep handles one key at most and leaves
 * the loop to its caller, who passes the returned row back in as current.
 */
#include "persprog/screenkit/pick_menu.h"

#include <cctype>

#include "pc/bios_keyboard.h"
#include "pc/crt.h"
#include "persprog/screenkit/sounds.h"

namespace persprog {

// Row count and current row after the placement clamps. The current row is
// also brought back into the box when the clamp cut it off, so no bar is
// ever drawn outside the frame.
struct PickLayout {
  BoxPlace place;
  int count;
  int current;
};

static PickLayout PlacePickList(int column, int row, int width, int count, int current) {
  if (current > count) current = 1;
  PickLayout layout{PlaceBox(column, row, width), count, current};
  // Uses the row after PlaceBox has clamped it. A list at row 20 keeps 2 rows: its bottom edge is
  // on 23 and its shadow on 24.
  if (22 - layout.place.y < layout.count) layout.count = 22 - layout.place.y;
  // Also protects the arrays in DrawPickList, which hold kMenuRows entries.
  if (layout.count > kMenuRows) layout.count = kMenuRows;
  if (layout.count < 0) layout.count = 0;
  if (layout.current > layout.count) layout.current = 1;
  return layout;
}

static int Wrap(int current, int count) {
  if (current > count) return 1;
  if (current < 1) return count;
  return current;
}

// First row whose text starts with the key, ignoring case; 0 for none.
static int HotKeyRow(const MenuItems& items, int count, char key) {
  int wanted = toupper(static_cast<unsigned char>(key));
  for (int i = 1; i <= count; ++i) {
    if (!items[i].empty() && toupper(static_cast<unsigned char>(items[i][0])) == wanted) return i;
  }
  return 0;
}

static ScreenRegion* DrawPickList(const PickLayout& layout, const MenuItems& items,
                                  const FrameStyle& style, bool showMarks) {
  std::string rows[kMenuRows];
  uint8_t attrs[kMenuRows];
  for (int i = 1; i <= layout.count; ++i) {
    rows[i - 1] = items[i];
    // The bar wins over the mark, so a marked row shows its mark attribute only while it is not
    // current.
    if (i == layout.current) {
      attrs[i - 1] = style.barAttr;
    } else if (showMarks && RowMarked(items, i)) {
      attrs[i - 1] = style.markAttr;
    } else {
      attrs[i - 1] = style.itemAttr;
    }
  }
  return DrawBox(layout.place, layout.count, items[0], rows, attrs, style);
}

int PickMenu(int column, int row, int width, int count, int initial, MenuItems items,
             ScreenRegion*& region, const FrameStyle& style) {
  PickLayout layout = PlacePickList(column, row, width, count, initial);
  int n = layout.count;
  region = DrawPickList(layout, items, style, false);
  int current = layout.current;
  // The row the bar is drawn on; current may run ahead of it until the next redraw.
  int shown = 0 < current && current <= n ? current : 0;
  bool done = false;
  char lastKey = 0;
  auto redraw = [&] {
    // The old row goes first: when a hot key names the row already shown, both calls hit the same
    // row and the bar must be the last one drawn.
    if (shown >= 1 && shown <= n) DrawBoxRow(layout.place, shown, items[shown], style.itemAttr, style);
    if (current >= 1 && current <= n) DrawBoxRow(layout.place, current, items[current], style.barAttr, style);
    shown = current;
  };
  while (!done) {
    if (current != shown) redraw();
    if (!pc::crt::KeyPressed()) continue;
    lastKey = pc::crt::ReadKey();
    if (lastKey == 0) {
      uint8_t scan = static_cast<uint8_t>(pc::crt::ReadKey());
      if (scan == pc::kScanDown) ++current;
      if (scan == pc::kScanUp) --current;
    } else {
      if (lastKey == 13 || lastKey == 27) done = true;
      int hot = HotKeyRow(items, n, lastKey);
      if (hot != 0) {
        current = hot;
        // Drawn here because the loop ends after this key and its redraw at the top is not reached
        // again.
        redraw();
        pc::crt::Delay(500);
        done = true;
      }
    }
    // Tested before wrapping, so Down in a one-row list does not beep: current is 2 against shown
    // 1, and only then goes back to 1.
    if (current == shown && !done) ErrorBeep();
    current = Wrap(current, n);
  }
  pc::crt::TextAttr = style.exitAttr;
  // 27 cannot be mistaken for a row, as the list has at most 15.
  return lastKey == 27 ? kEscResult : current;
}

int PickMenuStep(int column, int row, int width, int count, int current, MenuItems items,
                 ScreenRegion*& region, const FrameStyle& style, char& key, char& extra) {
  PickLayout layout = PlacePickList(column, row, width, count, current);
  int n = layout.count;
  // Overwrites region at each call, so the caller must close the earlier box before calling again.
  region = DrawPickList(layout, items, style, true);
  current = layout.current;
  if (pc::crt::KeyPressed()) {
    key = pc::crt::ReadKey();
    if (key != 0) {
      int hot = HotKeyRow(items, n, key);
      if (hot != 0) {
        if (current >= 1 && current <= n) {
          // The row losing the bar gets its mark colour back if it is marked.
          uint8_t oldAttr = RowMarked(items, current) ? style.markAttr : style.itemAttr;
          DrawBoxRow(layout.place, current, items[current], oldAttr, style);
        }
        current = hot;
        DrawBoxRow(layout.place, current, items[current], style.barAttr, style);
        pc::crt::Delay(5);
        // The letter is kept in extra before key becomes 13, so the caller can treat a hot key as
        // Enter and still see what was typed.
        extra = key;
        key = 13;
      }
    } else {
      extra = pc::crt::ReadKey();
      uint8_t scan = static_cast<uint8_t>(extra);
      // The moved bar is not drawn here; it appears when the caller passes the new row to the next
      // call.
      if (scan == pc::kScanDown) ++current;
      if (scan == pc::kScanUp) --current;
    }
    current = Wrap(current, n);
  }
  pc::crt::TextAttr = style.exitAttr;
  // Looks at key even when none was waiting, so a 27 left from an earlier call gives Esc again
  // unless the caller clears it.
  return key == 27 ? kEscResult : current;
}

}  // namespace persprog
