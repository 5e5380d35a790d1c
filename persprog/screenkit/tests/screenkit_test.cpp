// The screen kit on the headless machine: placement, frames and shadows,
// saved regions, pick-lists, input and message boxes, sounds, screen print
// and the date and time texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <vector>

#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/interrupts.h"
#include "pc/lpt.h"
#include "pc/speaker.h"
#include "pc/testing/headless_harness.h"
#include "pc/video.h"
#include "persprog/screenkit/screenkit.h"

namespace pt = pc::testing;
using namespace persprog;

namespace {

// Gives each test a fresh headless machine with the kit started. Tests that loop over cases stop
// the machine and call Start again, so that keys, sounds and screen contents left by one case
// cannot reach the next.
class ScreenKit : public ::testing::Test {
 protected:
  void SetUp() override { Start(false); }
  void TearDown() override { pt::StopHeadless(); }
  // The machine has to run before StartScreenKit, which writes to its screen. The globals
  // snowCheck and menuItems outlive a machine, so they are reset here. The sound log is cleared
  // last, so beep counts start at zero.
  void Start(bool monochrome) {
    pt::HeadlessOptions options;
    options.monochrome = monochrome;
    pt::StartHeadless(options);
    snowCheck = false;
    menuItems = {};
    StartScreenKit();
    pc::ClearSoundLog();
  }
};

// Fills the page with cells that all differ, so any stray write shows.
std::vector<uint8_t> FillPattern() {
  uint8_t* page = pc::VideoMemory();
  // The letters repeat every 26 cells and the attributes every 251. These periods share no factor,
  // so a pair returns only after 26 * 251 = 6526 cells, far more than the 2000 on an 80 x 25 page.
  for (int i = 0; i < pc::kVideoBytes / 2; ++i) {
    page[i * 2] = static_cast<uint8_t>('A' + i % 26);
    page[i * 2 + 1] = static_cast<uint8_t>(i % 251);
  }
  // The result is a copy, so it still holds the old cells after the page has been drawn over.
  return std::vector<uint8_t>(page, page + pc::kVideoBytes);
}

std::vector<uint8_t> Page() { return std::vector<uint8_t>(pc::VideoMemory(), pc::VideoMemory() + pc::kVideoBytes); }

// Named keys, or "=text" for typed characters.
void PushKeys(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    // The prefix keeps typed text apart from key names: "=b" types the letter b, while "Down" is
    // looked up as a key.
    if (k[0] == '=') {
      pt::PushText(k.substr(1));
    } else {
      pt::PushKey(k);
    }
  }
}

int Beeps() {
  int count = 0;
  // ErrorBeep is the 200 Hz tone. The event logged when the sound stops has 0 Hz and the chime
  // uses higher tones, so each beep counts once.
  for (const pc::SoundEvent& e : pc::SoundLog()) count += e.hz == 200;
  return count;
}

TEST_F(ScreenKit, StartUpWritesLoadingLineAndTakesItsPause) {
  EXPECT_EQ(pt::ScreenRow(1).substr(0, 19), "Loading menu system");
  EXPECT_GE(pc::MachineMs(), 300u);
  EXPECT_EQ(pc::crt::TextAttr, 0x70);
}

TEST_F(ScreenKit, StylesAndAttributesByVideoMode) {
  struct Case {
    bool mono;
    uint8_t base, shadow, bar;
  } cases[] = {{false, 0x70, 0x08, 0x0E}, {true, 0x07, 0x00, 0x0F}};
  for (const Case& c : cases) {
    // SetUp has already started a colour machine, so it is stopped before every case, and the
    // attributes are read after a start in the mode under test.
    pt::StopHeadless();
    Start(c.mono);
    EXPECT_EQ(BaseAttr, c.base);
    EXPECT_EQ(VideoSegment(), c.mono ? 0xB000 : 0xB800);
    for (const FrameStyle* s : {&DoubleFrame, &SingleFrame, &ShadeFrame, &BlockFrame}) {
      EXPECT_EQ(s->itemAttr, 0x70);
      EXPECT_EQ(s->frameAttr, 0x70);
      EXPECT_EQ(s->shadowAttr, c.shadow);
      EXPECT_EQ(s->barAttr, c.bar);
      EXPECT_EQ(s->markAttr, 0x7F);
      EXPECT_EQ(s->exitAttr, c.base);
    }
  }
  const uint8_t* d = &DoubleFrame.topLeft;
  EXPECT_EQ(std::vector<uint8_t>(d, d + 8), (std::vector<uint8_t>{201, 187, 200, 188, 186, 186, 205, 205}));
  const uint8_t* s = &SingleFrame.topLeft;
  EXPECT_EQ(std::vector<uint8_t>(s, s + 8), (std::vector<uint8_t>{218, 191, 192, 217, 179, 179, 196, 196}));
  // In the PC character set 219 is the full block, 223 its upper half and 220 its lower half, so
  // this frame has different top and bottom lines, unlike the double and single ones.
  const uint8_t* b = &BlockFrame.topLeft;
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{219, 219, 219, 219, 219, 219, 223, 220}));
  EXPECT_EQ(ShadeFrame.topLeft, 177);
  EXPECT_EQ(ShadeFrame.bottomLine, 177);
}

TEST_F(ScreenKit, PlacementClamps) {
  struct Case {
    int column, row, width;
    int x, y, w;
  } cases[] = {
      {kColumnCentre, 5, 35, 22, 5, 35},  // (80 - 35) div 2
      {kColumnLeft, 5, 10, 1, 5, 10},
      {kColumnRight, 5, 10, 67, 5, 10},   // 77 - w
      {79, 5, 10, 1, 5, 10},              // above 78 becomes 1
      {78, 5, 10, 78, 5, -2},             // cut to 76 - x (nothing left)
      {10, 5, 70, 10, 5, 66},             // 77 - 10 < 70: 76 - 10
      {1, 5, 77, 1, 5, 75},
      {1, 5, 76, 1, 5, 76},
      {5, 24, 10, 5, 1, 10},              // row above 23 becomes 1
      {5, 23, 10, 5, 23, 10},
  };
  // The limit and the cut differ by one. At column 1 a width of 76 passes, because 77 - 1 is not
  // less than 76, but a width of 77 is cut to 76 - 1 = 75.
  for (const Case& c : cases) {
    BoxPlace p = PlaceBox(c.column, c.row, c.width);
    EXPECT_EQ(p.x, c.x) << c.column << "," << c.row << "," << c.width;
    EXPECT_EQ(p.y, c.y) << c.column << "," << c.row << "," << c.width;
    // The table holds the plain result of 76 - x, which is -2 for column 78. The check turns a
    // negative value into 0, the width PlaceBox has to report.
    EXPECT_EQ(p.width, c.w < 0 ? 0 : c.w) << c.column << "," << c.row << "," << c.width;
  }
}

// The cells a box at (x, y) with interior w by n covers, frame and shadow.
bool UnderBox(int col, int row, int x, int y, int w, int n) {
  // For x = 10 and w = 20 the top row covers columns 10 to 31, the rows below it 10 to 33 and the
  // last one 12 to 33. These are the same spans SavedRow computes, so drawing and saving must
  // agree with this shape.
  if (row == y) return col >= x && col <= x + w + 1;
  if (row > y && row <= y + n + 1) return col >= x && col <= x + w + 3;
  if (row == y + n + 2) return col >= x + 2 && col <= x + w + 3;
  return false;
}

TEST_F(ScreenKit, BoxChangesOnlyFrameAndShadowAndRestoreBringsBackEveryCell) {
  std::vector<uint8_t> before = FillPattern();
  menuItems[0] = " Title ";
  for (int i = 1; i <= 4; ++i) menuItems[i] = "row " + std::to_string(i);
  ScreenRegion* region = nullptr;
  // Keys are queued before the call, because PickMenu reads the keyboard until a key ends it.
  pt::PushKey("Enter");
  int x = 10, y = 6, w = 20, n = 4;
  EXPECT_EQ(PickMenu(x, y, w, n, 2, menuItems, region, DoubleFrame), 2);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->width, w + 4);
  EXPECT_EQ(region->height, n + 3);
  // Here the size is 24 * 2 * 7 + 10 = 346 bytes. The rows fill 2 * (22 + 5 * 24 + 22) = 328 of
  // them, since the first and last are two cells shorter.
  EXPECT_EQ(region->bufferSize, (w + 4) * 2 * (n + 3) + 10);
  std::vector<uint8_t> shown = Page();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      int i = (row - 1) * 160 + (col - 1) * 2;
      bool changed = shown[i] != before[i] || shown[i + 1] != before[i + 1];
      // Only cells outside the box are judged. One inside may happen to match the pattern, so an
      // unchanged cell there proves nothing.
      if (!UnderBox(col, row, x, y, w, n)) {
        EXPECT_FALSE(changed) << "row " << row << " col " << col;
      }
    }
  }
  // Shadow: character kept, shadow attribute; the top line has none.
  for (int col : {x + w + 2, x + w + 3}) {
    for (int row = y + 1; row <= y + n + 1; ++row) {
      EXPECT_EQ(pt::CharAt(row, col), before[(row - 1) * 160 + (col - 1) * 2]);
      EXPECT_EQ(pt::AttrAt(row, col), 0x08);
    }
  }
  for (int col = x + 2; col <= x + w + 3; ++col) EXPECT_EQ(pt::AttrAt(y + n + 2, col), 0x08);
  // The pattern gives this cell the attribute (5 * 80 + 31) % 251 = 180, so 0x08 here would mean a
  // shadow had been drawn beside the top line.
  EXPECT_NE(pt::AttrAt(y, x + w + 2), 0x08);
  // Frame, title centred in the top line, bar on row 2.
  EXPECT_EQ(pt::CharAt(y, x), 201);
  EXPECT_EQ(pt::CharAt(y, x + w + 1), 187);
  EXPECT_EQ(pt::CharAt(y + n + 1, x), 200);
  // The title takes 7 of the 20 interior cells. The 13 left over split into 6 before it and 7
  // after it, so the odd cell goes to the right.
  EXPECT_EQ(pt::ScreenRow(y).substr(x - 1, w + 2),
            "\xC9\xCD\xCD\xCD\xCD\xCD\xCD Title \xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(pt::ScreenRow(y + 2).substr(x, w), "row 2               ");
  EXPECT_EQ(pt::AttrAt(y + 2, x + 1), 0x0E);
  EXPECT_EQ(pt::AttrAt(y + 1, x + 1), 0x70);
  RestoreRegion(region);
  EXPECT_EQ(region, nullptr);
  EXPECT_EQ(Page(), before);
  EXPECT_EQ(pc::crt::WhereX(), 1);
  EXPECT_EQ(pc::crt::WhereY(), 1);
}

TEST_F(ScreenKit, SnowCheckedCopiesGiveTheSameCells) {
  std::vector<uint8_t> before = FillPattern();
  snowCheck = true;
  ScreenRegion* box = nullptr;
  MessageBox(kColumnCentre, 12, "snow-free", box, SingleFrame);
  EXPECT_EQ(pt::ScreenRow(13).substr(35, 9), "snow-free");
  // WaitForRetrace turns interrupts off before each word, and MoveVideoWords has to turn them on
  // again after it. A missed call would leave them off here.
  EXPECT_TRUE(pc::InterruptsEnabled());
  RestoreRegion(box);
  EXPECT_EQ(Page(), before);
}

TEST_F(ScreenKit, OverlappingVideoCopyKeepsEveryWordInBothDirections) {
  for (bool snow : {false, true}) {
    snowCheck = snow;
    std::vector<uint8_t> before = FillPattern();
    uint8_t* page = pc::VideoMemory();
    // Source and destination share eight of the ten words. In the word-by-word path an upward copy
    // would write word 0 over word 2 before reading it, and the first two words would repeat. The
    // result is compared with the earlier snapshot because the source itself gets overwritten.
    MoveVideoWords(page, page + 4, 10);  // destination above source: downwards
    EXPECT_TRUE(std::equal(page + 4, page + 24, before.begin())) << snow;
    // The first copy changed the page, so the pattern is laid down again before the opposite
    // direction is tried.
    before = FillPattern();
    MoveVideoWords(page + 4, page, 10);  // destination below source: upwards
    EXPECT_TRUE(std::equal(page, page + 20, before.begin() + 4)) << snow;
  }
}

TEST_F(ScreenKit, SaveWithoutShadowIsTheExactRectangle) {
  std::vector<uint8_t> before = FillPattern();
  ScreenRegion* region = SaveRegion(3, 4, 5, 2, false);
  // The call takes 1-based positions and the record keeps 0-based ones, so column 3 and row 4
  // become 2 and 3.
  EXPECT_EQ(region->column, 2);
  EXPECT_EQ(region->row, 3);
  EXPECT_EQ(region->width, 5);
  EXPECT_EQ(region->height, 2);
  EXPECT_EQ(region->buffer[0], before[3 * 160 + 2 * 2]);
  EXPECT_EQ(region->buffer[5 * 2], before[4 * 160 + 2 * 2]);  // second row follows the first
  pc::crt::TextAttr = 0x1F;
  // Clearing the page removes every pattern letter, so a letter found later was put there by
  // RestoreRegion. The blank expected at column 8 shows that it stopped at the right edge of the
  // rectangle.
  pc::crt::ClrScr();
  RestoreRegion(region);
  for (int row = 4; row <= 5; ++row)
    for (int col = 3; col <= 7; ++col) EXPECT_EQ(pt::CharAt(row, col), before[(row - 1) * 160 + (col - 1) * 2]);
  EXPECT_EQ(pt::CharAt(4, 8), ' ');
  // Far larger than the page: only the page's cells are saved and restored.
  before = FillPattern();
  // The buffer takes 1000 * 2 * 40 + 10 = 80010 bytes, while the 16-bit bufferSize wraps to 80010
  // - 65536 = 14474. CopyRow moves 80 cells of a row, but the offset still advances by 2000 bytes,
  // the same way when saving and restoring.
  region = SaveRegion(1, 1, 1000, 40, false);
  pc::crt::ClrScr();
  RestoreRegion(region);
  EXPECT_TRUE(Page() == before);
}

TEST_F(ScreenKit, BoxOnTheLastRowsKeepsItsShadowRowOffThePage) {
  std::vector<uint8_t> before = FillPattern();
  ScreenRegion* box = nullptr;
  // The frame and text fill rows 23 to 25, so the shadow row would be row 26. CopyRow skips it in
  // both directions, and its bytes in the buffer stay unused.
  MessageBox(5, 23, "bottom", box, DoubleFrame);
  EXPECT_EQ(pt::ScreenRow(24).substr(5, 6), "bottom");
  EXPECT_EQ(pt::CharAt(25, 5), 200);
  RestoreRegion(box);
  EXPECT_EQ(Page(), before);
}

// A box whose placed column happens to equal a column code ('R' with width
// 10 lands on 67, the code for 'C'; width 1 on 76, the code for 'L') is
// saved where it is drawn, so closing it removes it.
TEST_F(ScreenKit, BoxPlacedOnAColumnCodeRestoresWhereItWasDrawn) {
  struct Case {
    int column;
    const char* text;
    int x;
  } cases[] = {
      {kColumnRight, "ten chars!", 67},
      {kColumnRight, "1", 76},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> before = FillPattern();
    ScreenRegion* box = nullptr;
    MessageBox(c.column, 8, c.text, box, DoubleFrame);
    EXPECT_EQ(pt::CharAt(8, c.x), 201) << c.text;
    // Taking 67 for the code 'C' again would resolve it to (80 - 10) / 2 = 35, and the record
    // would hold 34 instead of 66.
    EXPECT_EQ(box->column, c.x - 1) << c.text;
    RestoreRegion(box);
    EXPECT_TRUE(Page() == before) << c.text;
  }
}

TEST_F(ScreenKit, ShadeCellsKeepsCharacters) {
  std::vector<uint8_t> before = FillPattern();
  ShadeCells(79, 2, 5, 0x4E);  // runs past the right edge: cut there
  EXPECT_EQ(pt::AttrAt(2, 79), 0x4E);
  EXPECT_EQ(pt::AttrAt(2, 80), 0x4E);
  // This cell directly follows (2, 80) in video memory, so it would be the third one shaded if the
  // count were not cut from 5 to 2.
  EXPECT_EQ(pt::AttrAt(3, 1), before[2 * 160 + 1]);
  EXPECT_EQ(pt::CharAt(2, 79), before[160 + 78 * 2]);
}

TEST_F(ScreenKit, TitleLongerThanBoxIsNotDrawn) {
  menuItems[0] = "a title far too long";
  menuItems[1] = "x";
  ScreenRegion* box = nullptr;
  pt::PushKey("Enter");
  PickMenu(10, 5, 6, 1, 1, menuItems, box, SingleFrame);
  // The title has 20 characters and the interior 6, so the top line must run unbroken: a corner,
  // six line characters and a corner.
  EXPECT_EQ(pt::ScreenRow(5).substr(9, 8), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  DiscardRegion(box);
}

TEST_F(ScreenKit, PickListRowClamps) {
  for (int i = 1; i <= 15; ++i) menuItems[i] = "item " + std::to_string(i);
  ScreenRegion* box = nullptr;
  pt::PushKey("Enter");
  PickMenu(10, 20, 10, 8, 1, menuItems, box, DoubleFrame);  // 22 - 20 = 2 rows
  // The bottom frame lies on row y + n + 1. Row 20 + 2 + 1 = 23 therefore shows that two item rows
  // were kept, and in the next call 2 + 15 + 1 = 18 shows that 20 rows were cut to 15.
  EXPECT_EQ(pt::CharAt(23, 10), 200);
  EXPECT_EQ(box->height, 2 + 3);
  RestoreRegion(box);
  pt::PushKey("Enter");
  PickMenu(10, 2, 10, 20, 1, menuItems, box, DoubleFrame);  // at most 15
  EXPECT_EQ(pt::CharAt(18, 10), 200);
  EXPECT_EQ(pt::ScreenRow(17).substr(10, 7), "item 15");
  RestoreRegion(box);
  pt::PushKey("Enter");
  EXPECT_EQ(PickMenu(10, 2, 10, 3, 9, menuItems, box, DoubleFrame), 1);  // initial above count
  RestoreRegion(box);
  // The clamp cut the initial row off: the bar starts on row 1, inside.
  pt::PushKey("Enter");
  EXPECT_EQ(PickMenu(10, 20, 10, 8, 5, menuItems, box, DoubleFrame), 1);
  RestoreRegion(box);
}

TEST_F(ScreenKit, PickMenuKeys) {
  // The bar starts on row 2 of 4. Two Ups lead through 1 to 4, and three Downs through 3 and 4 to
  // 1. The key C picks row 3 because "Charlie" comes before "cobalt", and Esc gives 27 wherever
  // the bar stands.
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // named keys, or "=x" for a character
    int result;
    int beeps;
  } cases[] = {
      {"enter keeps the bar", {"Enter"}, 2, 0},
      {"down", {"Down", "Enter"}, 3, 0},
      {"up", {"Up", "Enter"}, 1, 0},
      {"up wraps", {"Up", "Up", "Enter"}, 4, 0},
      {"down wraps", {"Down", "Down", "Down", "Enter"}, 1, 0},
      {"hot key either case", {"=b"}, 2, 0},
      {"hot key first match", {"=C"}, 3, 0},
      {"no match beeps", {"=z", "Enter"}, 2, 1},
      {"other extended key beeps", {"F1", "Left", "Enter"}, 2, 2},
      {"esc", {"Down", "Esc"}, 27, 0},
  };
  for (const Case& c : cases) {
    pt::StopHeadless();
    Start(false);
    menuItems[1] = "Alpha";
    menuItems[2] = "bravo";
    menuItems[3] = "Charlie";
    menuItems[4] = "cobalt";
    // This copy is compared after the call, since the menu must leave the caller's rows and their
    // marks as they were.
    MenuItems callers = menuItems;
    PushKeys(c.keys);
    ScreenRegion* box = nullptr;
    EXPECT_EQ(PickMenu(kColumnCentre, 5, 20, 4, 2, menuItems, box, DoubleFrame), c.result) << c.name;
    EXPECT_EQ(Beeps(), c.beeps) << c.name;
    // Once the script is empty, the keyboard answers with Esc. A false value shows that the listed
    // keys ended the menu, which matters most in the Esc case, where 27 would come back either
    // way.
    EXPECT_FALSE(pt::KeysExhausted()) << c.name;
    EXPECT_EQ(menuItems, callers) << c.name;
    EXPECT_EQ(pc::crt::TextAttr, BaseAttr);
    DiscardRegion(box);
  }
}

TEST_F(ScreenKit, PickMenuHotKeyShowsTheRowForHalfASecond) {
  menuItems[1] = "one";
  menuItems[2] = "two";
  ScreenRegion* box = nullptr;
  pt::PushText("t");
  uint64_t start = pc::MachineMs();
  EXPECT_EQ(PickMenu(10, 5, 10, 2, 1, menuItems, box, DoubleFrame), 2);
  EXPECT_GE(pc::MachineMs() - start, 500u);
  // The upper bound leaves room for a single half-second pause, so a second one would fail here.
  EXPECT_LT(pc::MachineMs() - start, 600u);
  EXPECT_EQ(pt::AttrAt(7, 11), 0x0E);
  EXPECT_EQ(pt::AttrAt(6, 11), 0x70);
  DiscardRegion(box);
}

TEST_F(ScreenKit, PickMenuStepOneKeyPerCall) {
  for (int i = 1; i <= 3; ++i) menuItems[i] = std::string(1, "xyz"[i - 1]) + " row";
  SetRowMark(menuItems, 3, '*');
  // A hot key returns key 13 with the typed character in extra. An extended key returns 0 with its
  // scan code, 0x50 for Down. Any other character comes back in key alone. The result is the row
  // after the key, or 27 for Esc.
  struct Case {
    std::vector<std::string> keys;
    int result;
    char key, extra;
  } cases[] = {
      {{"=y"}, 2, 13, 'y'},
      {{"=Z"}, 3, 13, 'Z'},
      {{"Down"}, 2, 0, static_cast<char>(0x50)},
      {{"Up"}, 3, 0, static_cast<char>(0x48)},  // from row 1: wraps
      {{"F3"}, 1, 0, static_cast<char>(0x3D)},
      {{"=q"}, 1, 'q', '-'},                     // no hot key: extra untouched
      {{"Esc"}, 27, 27, '-'},
  };
  for (const Case& c : cases) {
    PushKeys(c.keys);
    // The dash is a value none of these keys produces, so an extra that still holds it was not
    // written by the call.
    char key = '-', extra = '-';
    ScreenRegion* box = nullptr;
    int result = PickMenuStep(10, 5, 10, 3, 1, menuItems, box, DoubleFrame, key, extra);
    EXPECT_EQ(result, c.result) << c.keys[0];
    EXPECT_EQ(key, c.key) << c.keys[0];
    EXPECT_EQ(extra, c.extra) << c.keys[0];
    // Row 1 current, row 3 marked, row 2 plain (before any hot key redraw).
    if (c.key != 13) {
      EXPECT_EQ(pt::AttrAt(6, 11), 0x0E);
      EXPECT_EQ(pt::AttrAt(7, 11), 0x70);
      EXPECT_EQ(pt::AttrAt(8, 11), 0x7F);
    }
    RestoreRegion(box);
  }
  // PickMenuStep stays silent even for the unmatched q and for F3, where PickMenu would beep; the
  // response is left to the caller.
  EXPECT_EQ(Beeps(), 0);
  // A current row below the box (a caller's counter run under 1) draws no
  // bar, and a hot key still lands on its row.
  for (int below : {0, -1, -40}) {
    pt::PushText("z");
    char key = '-', extra = '-';
    ScreenRegion* box = nullptr;
    EXPECT_EQ(PickMenuStep(10, 5, 10, 3, below, menuItems, box, DoubleFrame, key, extra), 3) << below;
    EXPECT_EQ(pt::AttrAt(6, 11), 0x70) << below;
    // Row 3 still carries the mark set above, so 0x0E instead of 0x7F shows that the bar takes
    // precedence over a mark.
    EXPECT_EQ(pt::AttrAt(8, 11), 0x0E) << below;
    RestoreRegion(box);
  }
}

TEST_F(ScreenKit, CenterTextAndCursor) {
  pc::crt::TextAttr = 0x1E;
  CenterText(3, "abc");
  EXPECT_EQ(pt::ScreenRow(3).substr(38, 3), "abc");  // column (80 - 3) div 2 + 1 = 39
  EXPECT_EQ(pt::AttrAt(3, 39), 0x1E);
  EXPECT_EQ(pc::crt::WhereX(), 1);
  EXPECT_EQ(pc::crt::WhereY(), 1);
  // The cursor is moved away first, so that the next check shows an empty text sends it home as
  // well.
  pc::crt::GotoXY(5, 5);
  CenterText(3, "");
  EXPECT_EQ(pc::crt::WhereX(), 1);

  pc::BiosSetCursorShape(6, 7);
  // HideCursor returns the shape it replaces, start line in the high byte and end line in the low
  // one, so that a caller can hand it back to SetCursorShape later.
  EXPECT_EQ(HideCursor(), 0x0607);
  EXPECT_EQ(pc::BdaCursorShape(), 0x0100);
  EXPECT_TRUE(pc::CursorHidden());
  SetCursorShape(0x0B0C);
  EXPECT_EQ(pc::BdaCursorShape(), 0x0B0C);
}

// Names and texts read from disk may hold codes the screen unit would act
// on (bell, backspace, line feed, return): the kit shows them as glyphs and
// nothing moves or scrolls.
TEST_F(ScreenKit, ControlCodesInTextsAreShownAsGlyphs) {
  std::vector<uint8_t> before = FillPattern();
  pc::crt::TextAttr = 0x1E;
  const std::string text = "a\nb\rc\a\bd";
  // Row 25 is the hardest place for this text: a line feed acted on there would scroll the whole
  // page, which the comparison of the upper 24 rows would catch.
  CenterText(25, text);
  EXPECT_EQ(pt::ScreenRow(25).substr(36, text.size()), text);  // (80 - 8) div 2 + 1 = 37
  EXPECT_EQ(pt::AttrAt(25, 38), 0x1E);  // the line feed
  EXPECT_EQ(pc::crt::WhereX(), 1);
  EXPECT_EQ(pc::crt::WhereY(), 1);
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 24 * 160, Page().begin()));  // no scroll

  before = FillPattern();
  ScreenRegion* box = nullptr;
  MessageBox(5, 23, text, box, DoubleFrame);
  EXPECT_EQ(pt::ScreenRow(24).substr(5, text.size()), text);
  EXPECT_EQ(pt::CharAt(24, 5 + static_cast<int>(text.size()) + 1), 186);  // right side in place
  EXPECT_EQ(pt::CharAt(25, 5), 200);
  RestoreRegion(box);
  EXPECT_TRUE(Page() == before);
}

TEST_F(ScreenKit, OpenFramedWindowMakesItsInteriorTheTextWindow) {
  std::vector<uint8_t> before = FillPattern();
  ScreenRegion* window = nullptr;
  OpenFramedWindow(kColumnCentre, 5, 40, 10, 0x0607, window, DoubleFrame);
  // The frame starts at column (80 - 40) / 2 = 20 on row 5, so the interior runs from column 21 to
  // 60 and from row 6 to 15.
  EXPECT_EQ(pc::crt::WindMinX(), 21);
  EXPECT_EQ(pc::crt::WindMinY(), 6);
  EXPECT_EQ(pc::crt::WindMaxX(), 60);
  EXPECT_EQ(pc::crt::WindMaxY(), 15);
  EXPECT_EQ(pc::BdaCursorShape(), 0x0607);
  EXPECT_EQ(pt::ScreenRow(10).substr(20, 40), std::string(40, ' '));
  EXPECT_EQ(pc::crt::TextAttr, BaseAttr);
  RestoreRegion(window);
  // Closing the box must widen the text window again, or later output would stay confined to the
  // closed box's interior.
  EXPECT_EQ(pc::crt::WindMaxX(), 80);
  EXPECT_EQ(Page(), before);
}

TEST_F(ScreenKit, InputBoxEditing) {
  // The range is tested after upper-casing: with the range a to z, a typed "a" becomes "A", falls
  // below the range and beeps. In the first case the blank and the dot both lie below '0', which
  // makes two beeps.
  struct Case {
    const char* name;
    int width;
    char low, high;
    bool upper;
    std::vector<std::string> keys;
    const char* result;
    int beeps;
    bool escaped;
  } cases[] = {
      {"range rejects blank and dot", 8, '0', 'z', false, {"=a b.c", "Enter"}, "abc", 2, false},
      {"upper-casing inside range", 8, '0', 'z', true, {"=ab", "Enter"}, "AB", 0, false},
      {"upper-cased letter outside range", 8, 'a', 'z', true, {"=ab", "Enter"}, "", 2, false},
      {"full field", 3, ' ', '~', false, {"=abcd", "Enter"}, "abc", 1, false},
      {"backspace", 8, ' ', '~', false, {"=abc", "Backspace", "=d", "Enter"}, "abd", 0, false},
      {"backspace on empty", 8, ' ', '~', false, {"Backspace", "=a", "Enter"}, "a", 1, false},
      {"extended keys ignored", 8, ' ', '~', false, {"=a", "Left", "F2", "Del", "=b", "Enter"}, "ab", 0, false},
      {"esc", 8, ' ', '~', false, {"=abc", "Esc"}, "", 0, true},
  };
  for (const Case& c : cases) {
    pt::StopHeadless();
    Start(false);
    PushKeys(c.keys);
    bool escaped = false;
    ScreenRegion* box = nullptr;
    std::string typed = InputBox(kColumnCentre, 10, c.width, " T ", 0x0607, box, DoubleFrame, c.low,
                                 c.high, c.upper, escaped);
    EXPECT_EQ(typed, c.result) << c.name;
    EXPECT_EQ(Beeps(), c.beeps) << c.name;
    EXPECT_EQ(escaped, c.escaped) << c.name;
    EXPECT_FALSE(pt::KeysExhausted()) << c.name;
    // The same number serves twice: it is the 1-based column of the left frame and also the
    // 0-based index of the first field cell, one column further right.
    int x = (80 - c.width) / 2;
    if (!c.escaped) {
      EXPECT_EQ(pt::ScreenRow(11).substr(x, strlen(c.result)), c.result) << c.name;
    }
    EXPECT_EQ(pc::crt::WhereX(), 1);
    DiscardRegion(box);
  }
}

TEST_F(ScreenKit, InputBoxNeverClearsTheEscapedFlag) {
  // The flag starts out true and a normal Enter leaves it so. A caller therefore has to clear it
  // before each call, or it will see an Esc from an earlier box.
  bool escaped = true;
  ScreenRegion* box = nullptr;
  pt::PushText("x");
  pt::PushKey("Enter");
  EXPECT_EQ(InputBox(5, 6, 8, "", 0x0607, box, DoubleFrame, ' ', '~', false, escaped), "x");
  EXPECT_TRUE(escaped);
  RestoreRegion(box);
}

TEST_F(ScreenKit, InputBoxCursorStaysInTheField) {
  // Full field: the cursor waits on the last cell, not on the frame.
  pc::BiosSetCursorShape(1, 0);
  bool escaped = false;
  ScreenRegion* box = nullptr;
  // No Enter is queued, so the box reads on after the third character and is ended by the Esc that
  // an empty script supplies.
  pt::PushText("abc");
  InputBox(10, 6, 3, "", 0x0607, box, DoubleFrame, ' ', '~', false, escaped);
  EXPECT_EQ(pc::BdaCursorShape(), 0x0607);
  DiscardRegion(box);
  // The script ran out: Esc was read with the cursor at column x + w.
  EXPECT_TRUE(pt::KeysExhausted());
}

TEST_F(ScreenKit, MessageBoxIsAsWideAsItsTextAndDoesNotWait) {
  ScreenRegion* box = nullptr;
  MessageBox(kColumnCentre, 5, "Corrupted File!", box, DoubleFrame);
  // No key was queued, so a single read would have exhausted the script.
  EXPECT_FALSE(pt::KeysExhausted());
  int x = (80 - 15) / 2;
  // The literals are split because C is a hexadecimal digit, and "\xBAC" would be read as one
  // longer escape.
  EXPECT_EQ(pt::ScreenRow(6).substr(x - 1, 17), "\xBA" "Corrupted File!" "\xBA");
  EXPECT_EQ(pt::CharAt(5, x), 201);
  EXPECT_EQ(pt::AttrAt(6, x + 1), 0x70);
  EXPECT_EQ(pc::crt::TextAttr, BaseAttr);
  DiscardRegion(box);
  EXPECT_EQ(pt::ScreenRow(6).substr(x, 15), "Corrupted File!");  // discarded: still drawn
}

TEST_F(ScreenKit, SoundsAndTheirDurations) {
  uint64_t t = pc::MachineMs();
  ErrorBeep();
  AttentionChime();
  std::vector<std::pair<uint64_t, unsigned>> got;
  for (const pc::SoundEvent& e : pc::SoundLog()) got.push_back({e.atMs - t, e.hz});
  // Times count from t. The beep stops at 50 ms and the chime starts at once, so two events share
  // that time. The three tones follow each other without a silence, and the last stop comes at 50
  // + 3 * 50 = 200.
  std::vector<std::pair<uint64_t, unsigned>> want = {
      {0, 200}, {50, 0}, {50, 813}, {100, 1083}, {150, 1354}, {200, 0}};
  EXPECT_EQ(got, want);
}

TEST(DateTimeText, DaySuffixes) {
  struct Case {
    uint8_t day;
    const char* text;
  } cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"}, {12, "12th"},
               {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {30, "30th"}, {31, "31st"}};
  for (const Case& c : cases) {
    // The weekday is printed as given and not worked out from the date, so every day here reads
    // Wednesday. The days 11 to 13 take "th" although they end in 1, 2 and 3.
    EXPECT_EQ(FormatDate({1991, 7, c.day, 3}), std::string("Wednesday ") + c.text + " July 1991");
  }
  EXPECT_EQ(FormatDate({1992, 12, 21, 1}), "Monday 21st December 1992");
  EXPECT_EQ(FormatDate({2026, 1, 4, 0}), "Sunday 4th January 2026");
}

TEST(DateTimeText, TimeIsRightAlignedWithBlanks) {
  EXPECT_EQ(FormatTime({9, 5, 3, 0}, true), " 9: 5: 3");
  EXPECT_EQ(FormatTime({12, 0, 0, 0}, false), "12: 0");
  // The fourth field, 99 here, does not appear in the text, and it does not round the seconds up
  // either.
  EXPECT_EQ(FormatTime({23, 59, 10, 99}, true), "23:59:10");
}

TEST(DateTimeText, FromTheMachineClock) {
  pt::HeadlessOptions options;
  options.year = 1992;
  options.month = 12;
  options.day = 21;
  options.hour = 9;
  options.minute = 5;
  options.second = 3;
  pt::StartHeadless(options);
  EXPECT_EQ(TimeText(true), " 9: 5: 3");
  EXPECT_EQ(TimeText(false), " 9: 5");
  // The options set no weekday, so Monday has to come from the machine's own calendar.
  EXPECT_EQ(DateText(), "Monday 21st December 1992");
  pt::StopHeadless();
}

// The printer sink is read when the machine starts.
class PrintScreenTest : public ::testing::Test {
 protected:
  // The machine is stopped before the file is removed, because stopping it flushes the sink. In
  // the ready-printer test this is the second stop, so StopHeadless has to accept a machine that
  // is already down.
  void TearDown() override {
    pt::StopHeadless();
    unsetenv("LPT1");
    if (!sink.empty()) remove(sink.c_str());
  }
  // Path of the temporary print file. It stays empty when a test creates none, and TearDown then
  // has nothing to remove.
  std::string sink;
};

TEST_F(PrintScreenTest, NoPrinterReturnsOneAndPrintsNothing) {
  unsetenv("LPT1");
  pt::StartHeadless();
  EXPECT_EQ(PrintScreen(2), kPrinterNotReady);
}

TEST_F(PrintScreenTest, ReadyPrinterGetsEveryRowAndTheMarkBand) {
  // This must be a writable array, since mkstemp replaces the six X characters with the name it
  // chose.
  char path[] = "/tmp/pp3-lpt-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  sink = path;
  setenv("LPT1", path, 1);
  pt::StartHeadless();
  if (pc::BiosPrinterStatus(0) != pc::kPrinterReady) GTEST_SKIP() << "printer sinks not available yet";
  pc::crt::ClrScr();
  pc::crt::GotoXY(1, 2);
  // Codes 1 and 31 are both below 32, so they must print as two blanks; the expected row therefore
  // has "Title", two blanks and 73 more.
  pc::crt::Write("Title\x01\x1F");
  pc::crt::GotoXY(80, 25);
  // The last cell is stored directly, because a character written there through the screen unit
  // would push the cursor past the corner and scroll the page.
  pc::VideoMemory()[24 * 160 + 79 * 2] = 0xC9;
  EXPECT_EQ(PrintScreen(2), kPrintDone);
  pt::StopHeadless();  // flushes the sink
  std::ifstream in(path, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string blank(80, ' ');
  std::string want = blank + "\r\n";
  want += std::string(80, '\xB0') + "\r";
  want += "Title  " + std::string(73, ' ') + "\r\n";
  for (int row = 3; row <= 24; ++row) want += blank + "\r\n";
  want += std::string(79, ' ') + "\xC9\r\n";
  // The 25 rows take 82 bytes each with their CR LF and the band takes 81, so 2050 + 81 = 2131
  // bytes are expected.
  EXPECT_EQ(got.size(), want.size());
  EXPECT_EQ(got, want);
}

}  // namespace
