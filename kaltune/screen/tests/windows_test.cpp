#include "kaltune/screen/windows.h"

#include <gtest/gtest.h>

#include <string>

#include "kaltune/screen/tests/screen_fixture.h"
#include "pc/testing/headless_harness.h"
#include "pc/video.h"

namespace kaltune {
namespace {

using pc::testing::AttrAt;
using pc::testing::CharAt;
using pc::testing::ScreenRow;

// Frame column and row of a window, 0-based.
int FrameX(const Window* w) { return ((w->position - kTextOriginOffset) % 160) / 2; }
int FrameY(const Window* w) { return (w->position - kTextOriginOffset) / 160; }

// Text row of a window as it stands on the screen.
std::string TextRow(const Window* w, int row) {
  return ScreenRow(FrameY(w) + 3 + row).substr(FrameX(w) + 2, w->width - 4);
}

// Screen cell (0-based) of a window's text position.
uint8_t TextChar(const Window* w, int row, int col) { return CharAt(FrameY(w) + 3 + row, FrameX(w) + 3 + col); }
uint8_t TextAttr(const Window* w, int row, int col) { return AttrAt(FrameY(w) + 3 + row, FrameX(w) + 3 + col); }

using testing::Trim;

class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::testing::StartHeadless();
    InitWindows();
  }
  void TearDown() override { pc::testing::StopHeadless(); }

  // Puts a recognisable pattern on the bare screen.
  static void PaintScreen() {
    uint8_t* video = pc::VideoMemory();
    for (int i = 0; i < pc::kVideoBytes / 2; ++i) {
      video[i * 2] = static_cast<uint8_t>('a' + i % 26);
      video[i * 2 + 1] = 0x1E;
    }
  }
};

TEST_F(WindowsTest, CreateWindowBuildsFrameAndCutsTheTitle) {
  Window* w = nullptr;
  CreateWindow(3, 2, 12, 5, &w, "Title that is long");
  EXPECT_EQ(w->shown, 0);
  EXPECT_EQ(w->position, 2 * 160 + 3 * 2 + 324);
  Display(w);
  EXPECT_EQ(CharAt(3, 4), 0xC9);
  EXPECT_EQ(CharAt(3, 15), 0xBB);
  EXPECT_EQ(CharAt(7, 4), 0xC8);
  EXPECT_EQ(CharAt(7, 15), 0xBC);
  EXPECT_EQ(CharAt(7, 5), 0xCD);
  EXPECT_EQ(CharAt(4, 4), 0xBA);
  EXPECT_EQ(CharAt(6, 15), 0xBA);
  EXPECT_EQ(AttrAt(3, 4), 0x0C);
  EXPECT_EQ(AttrAt(5, 4), 0x0C);
  // The title stands from frame column 2 and is cut at w - 3 = 9 characters.
  EXPECT_EQ(ScreenRow(3).substr(3, 12), std::string("\xC9 Title tha\xBB"));
  EXPECT_EQ(AttrAt(3, 5), 0x70);
  EXPECT_EQ(AttrAt(3, 14), 0x70);
  // The inside is blank in 07h.
  EXPECT_EQ(CharAt(5, 8), ' ');
  EXPECT_EQ(AttrAt(5, 8), 0x07);
}

TEST_F(WindowsTest, WindowsAreKeptOnTheScreen) {
  Window* w = nullptr;
  CreateWindow(70, 22, 20, 8, &w, "");
  EXPECT_EQ(FrameX(w), 60);
  EXPECT_EQ(FrameY(w), 17);
  Window* tiny = nullptr;
  CreateWindow(0, 0, 1, 1, &tiny, "");
  EXPECT_EQ(tiny->width, 5);
  EXPECT_EQ(tiny->height, 4);
}

TEST_F(WindowsTest, HideTopRestoresTheScreenAndKeepsThePicture) {
  PaintScreen();
  std::string before = pc::testing::ScreenText();
  Window* w = nullptr;
  CreateWindow(10, 5, 20, 6, &w, "W");
  Display(w);
  WinWrite(w, "hello");
  EXPECT_EQ(Trim(TextRow(w, 0)), "hello");
  HideTop();
  EXPECT_EQ(pc::testing::ScreenText(), before);
  EXPECT_EQ(TopWindow(), RootWindow());
  HideTop();  // the root stays
  EXPECT_EQ(TopWindow(), RootWindow());
  EXPECT_EQ(pc::testing::ScreenText(), before);
  Display(w);
  EXPECT_EQ(Trim(TextRow(w, 0)), "hello");
}

TEST_F(WindowsTest, RaisingACoveredWindowKeepsEveryPicture) {
  PaintScreen();
  std::string bare = pc::testing::ScreenText();
  Window* a = nullptr;
  Window* b = nullptr;
  CreateWindow(0, 0, 24, 8, &a, "A");
  CreateWindow(10, 3, 24, 8, &b, "B");
  Display(a);
  for (int row = 0; row < 5; ++row) WinWrite(a, "\x1e\x1b=" + std::string(1, ' ') + std::string(1, char(32 + row)) + "AAAAAAAAAAAAAAAAAAAA");
  Display(b);
  for (int row = 0; row < 5; ++row) WinWrite(b, "\x1b=" + std::string(1, ' ') + std::string(1, char(32 + row)) + "BBBBBBBBBBBBBBBBBBBB");
  std::string aOverB;
  Display(a);
  EXPECT_EQ(TopWindow(), a);
  EXPECT_EQ(a->below, b);
  EXPECT_EQ(b->below, RootWindow());
  EXPECT_EQ(b->above, a);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(TextRow(a, row), "AAAAAAAAAAAAAAAAAAAA") << row;
  // B's visible part (right of A) still shows B's text; A's frame covers the rest.
  EXPECT_EQ(TextChar(b, 0, 19), 'B');
  EXPECT_EQ(CharAt(1, 1), 0xC9);  // A's corner
  // B's covered part was kept in B's buffer.
  HideTop();
  EXPECT_EQ(TopWindow(), b);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(TextRow(b, row), "BBBBBBBBBBBBBBBBBBBB") << row;
  // And the root's picture under A was kept through the raise.
  HideTop();
  EXPECT_EQ(pc::testing::ScreenText(), bare);
  EXPECT_EQ(TopWindow(), RootWindow());
}

TEST_F(WindowsTest, RaisingFromTheMiddleOfThree) {
  Window* a = nullptr;
  Window* b = nullptr;
  Window* c = nullptr;
  CreateWindow(0, 0, 20, 6, &a, "A");
  CreateWindow(5, 2, 20, 6, &b, "B");
  CreateWindow(10, 4, 20, 6, &c, "C");
  Display(a);
  WinWrite(a, "aaaaaaaaaaaaaaaa");
  Display(b);
  WinWrite(b, "bbbbbbbbbbbbbbbb");
  Display(c);
  WinWrite(c, "cccccccccccccccc");
  Display(b);
  EXPECT_EQ(TopWindow(), b);
  EXPECT_EQ(b->below, c);
  EXPECT_EQ(c->below, a);
  EXPECT_EQ(c->above, b);
  EXPECT_EQ(a->above, c);
  EXPECT_EQ(TextRow(b, 0), "bbbbbbbbbbbbbbbb");
  // C's text row lies below B's text and is not covered by B's frame.
  EXPECT_EQ(TextChar(c, 0, 15), 'c');
  HideTop();
  EXPECT_EQ(TextRow(c, 0), "cccccccccccccccc");
  HideTop();
  EXPECT_EQ(TextRow(a, 0), "aaaaaaaaaaaaaaaa");
  HideTop();
  EXPECT_EQ(Trim(ScreenRow(1)), "");
}

TEST_F(WindowsTest, DisplayOfTheTopWindowChangesNothing) {
  Window* a = nullptr;
  CreateWindow(0, 0, 20, 6, &a, "A");
  Display(a);
  WinWrite(a, "x");
  Display(a);
  EXPECT_EQ(a->below, RootWindow());
  EXPECT_EQ(TextChar(a, 0, 0), 'x');
  HideTop();
  EXPECT_EQ(CharAt(1, 1), ' ');
}

TEST_F(WindowsTest, HiddenWindowTakesTextIntoItsOwnCells) {
  Window* a = nullptr;
  CreateWindow(0, 0, 20, 6, &a, "A");
  std::string screen = pc::testing::ScreenText();
  WinWrite(a, "\x1b=\"!hidden");
  EXPECT_EQ(pc::testing::ScreenText(), screen);
  Display(a);
  EXPECT_EQ(Trim(TextRow(a, 1)), "  hidden");
}

// A covers the right part of B's text area.
class CoveredWindowTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    CreateWindow(0, 0, 64, 10, &b, "B");
    CreateWindow(30, 0, 40, 12, &a, "A");
    Display(b);
    Display(a);
  }
  Window* a = nullptr;
  Window* b = nullptr;
};

TEST_F(CoveredWindowTest, WriteToACoveredWindowShowsAfterTheFlush) {
  std::string line(60, 'x');
  std::string screen = pc::testing::ScreenText();
  WinWrite(b, line);
  EXPECT_EQ(pc::testing::ScreenText(), screen);  // held back
  EXPECT_EQ(b->deferredLength, 60);
  WinWrite(nullptr, "");
  EXPECT_EQ(b->deferredLength, 0);
  // The visible part (columns 2..29 of the screen) shows it; A still covers the rest.
  EXPECT_EQ(TextRow(b, 0).substr(0, 28), std::string(28, 'x'));
  EXPECT_EQ(CharAt(3, 31), 0xBA);  // A's left frame
  EXPECT_EQ(TopWindow(), a);
  Display(b);
  EXPECT_EQ(TextRow(b, 0), line);
  // The flush composed A over B without losing what A covered.
  Display(a);
  HideTop();
  EXPECT_EQ(TextRow(b, 0), line);
}

TEST_F(CoveredWindowTest, OverflowOfHeldBackTextFlushesTheFirst255) {
  // Lines of 48 characters + CR LF: 50 bytes each.
  auto lines = [](char first, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(48, static_cast<char>(first + i)) + "\r\n";
    return text;
  };
  WinWrite(b, lines('a', 4));
  EXPECT_EQ(b->deferredLength, 200);
  WinWrite(b, lines('e', 2));
  // 55 went in, were flushed with the first 200, and 45 wait.
  EXPECT_EQ(b->deferredLength, 45);
  EXPECT_EQ(TextChar(b, 3, 0), 'd');
  EXPECT_EQ(TextChar(b, 4, 0), 'e');
  EXPECT_EQ(Trim(TextRow(b, 5).substr(0, 28)), "fffff");
  FlushDeferred();
  EXPECT_EQ(TextRow(b, 5).substr(0, 28), std::string(28, 'f'));
  EXPECT_EQ(b->deferredLength, 0);
}

TEST_F(CoveredWindowTest, ExactlyFullHeldBackTextWaits) {
  WinWrite(b, std::string(255, 'q'));
  EXPECT_EQ(b->deferredLength, 255);
  EXPECT_EQ(TextChar(b, 0, 0), ' ');
}

TEST_F(CoveredWindowTest, HeldBackTextComesBeforeLaterWrites) {
  WinWrite(b, "first");
  HideTop();  // B is the top now: what it held back is applied
  EXPECT_EQ(Trim(TextRow(b, 0)), "first");
  WinWrite(b, " second");
  FlushDeferred();
  EXPECT_EQ(Trim(TextRow(b, 0)), "first second");
}

TEST_F(CoveredWindowTest, RaisedWindowBringsItsHeldBackText) {
  WinWrite(b, "held");
  Display(b);
  EXPECT_EQ(Trim(TextRow(b, 0)), "held");
}

TEST_F(CoveredWindowTest, SelectComposesOffScreenUntilDeselect) {
  std::string screen = pc::testing::ScreenText();
  Select(b);
  EXPECT_EQ(TopWindow(), b);
  PutText(0, 2, 60, std::string(60, 's'));
  StatusText(0, 5, "STAT");
  EXPECT_EQ(pc::testing::ScreenText(), screen);  // nothing on the screen yet
  Deselect();
  EXPECT_EQ(TopWindow(), a);
  EXPECT_EQ(TextRow(b, 2).substr(0, 28), std::string(28, 's'));
  EXPECT_EQ(CharAt(5, 31), 0xBA);  // A still on top
  EXPECT_EQ(ScreenRow(1).substr(0, 5), "STAT ");
  Display(b);
  EXPECT_EQ(TextRow(b, 2), std::string(60, 's'));
}

TEST_F(CoveredWindowTest, DisplayEndsASelection) {
  Select(b);
  WinWrite(b, "sel");
  Display(b);
  EXPECT_EQ(TopWindow(), b);
  EXPECT_EQ(b->below, a);
  EXPECT_EQ(Trim(TextRow(b, 0)), "sel");
  HideTop();
  HideTop();
  EXPECT_EQ(TopWindow(), RootWindow());
}

TEST_F(WindowsTest, PutTitleOverwritesTheStartOfTheTitle) {
  Window* w = nullptr;
  CreateWindow(0, 0, 20, 5, &w, "Original");
  Display(w);
  PutTitle(0, 5, "abc");
  EXPECT_EQ(ScreenRow(1).substr(0, 12), std::string("\xC9 abc  nal  "));
  EXPECT_EQ(AttrAt(1, 3), 0x70);
  EXPECT_EQ(AttrAt(1, 7), 0x70);
  // It stops short of the right corner.
  PutTitle(10, 20, "0123456789");
  EXPECT_EQ(CharAt(1, 19), '6');
  EXPECT_EQ(CharAt(1, 20), 0xBB);
}

TEST_F(WindowsTest, PutTextFillsTheWidthInTheWindowAttribute) {
  Window* w = nullptr;
  CreateWindow(0, 0, 14, 6, &w, "");
  Display(w);
  WinWrite(w, "0123456789");
  w->attribute = 0x4E00;
  PutText(2, 0, 4, "ab");
  EXPECT_EQ(TextRow(w, 0), "01ab  6789");
  EXPECT_EQ(TextAttr(w, 0, 2), 0x4E);
  EXPECT_EQ(TextAttr(w, 0, 5), 0x4E);
  EXPECT_EQ(TextAttr(w, 0, 6), 0x0A);
  // The side margins take a cell each; the frame none.
  PutText(8, 1, 10, "wxyz");
  EXPECT_EQ(TextRow(w, 1), "        wx");
  EXPECT_EQ(CharAt(4, 13), 'y');
  EXPECT_EQ(AttrAt(4, 13), 0x4E);
  EXPECT_EQ(CharAt(4, 14), 0xBA);
  PutText(-1, 2, 3, "mno");
  EXPECT_EQ(CharAt(5, 1), 0xBA);
  EXPECT_EQ(CharAt(5, 2), 'm');
  EXPECT_EQ(TextRow(w, 2).substr(0, 2), "no");
  PutText(-2, 2, 3, "pqr");  // would start on the frame
  EXPECT_EQ(CharAt(5, 1), 0xBA);
  EXPECT_EQ(CharAt(5, 2), 'm');
  PutText(11, 2, 3, "stu");  // right of the margin: the frame
  EXPECT_EQ(CharAt(5, 14), 0xBA);
  PutText(0, 3, 5, "past the last row");
  EXPECT_EQ(CharAt(6, 3), 0xCD);
}

TEST_F(WindowsTest, GotoWinLimitsAndPlacesTheHardwareCursor) {
  Window* w = nullptr;
  CreateWindow(10, 5, 20, 8, &w, "");
  Display(w);
  struct Case {
    int col, row, wantCol, wantRow;
  } cases[] = {{3, 2, 3, 2}, {50, 1, 16, 1}, {0, 30, 0, 4}, {-3, -1, 0, 0}};
  for (const Case& c : cases) {
    GotoWin(c.col, c.row);
    EXPECT_EQ(w->cursorCol, c.wantCol) << c.col;
    EXPECT_EQ(w->cursorRow, c.wantRow) << c.row;
    EXPECT_EQ(pc::testing::CursorRow(), 5 + 3 + c.wantRow);
    EXPECT_EQ(pc::testing::CursorCol(), 10 + 3 + c.wantCol);
  }
  HideTop();  // back to the root's cursor (home at start)
  EXPECT_EQ(pc::testing::CursorRow(), 1);
  EXPECT_EQ(pc::testing::CursorCol(), 1);
}

TEST_F(WindowsTest, DividersSurviveClearingAndScrolling) {
  Window* w = nullptr;
  CreateWindow(0, 0, 20, 6, &w, "");  // text rows 0..2, divider at window column 5
  DrawDividers(w, {5, 40});
  Display(w);
  EXPECT_EQ(CharAt(2, 6), 0xB3);   // margin row
  EXPECT_EQ(CharAt(6, 6), 0xCF);   // junction with the bottom frame
  EXPECT_EQ(AttrAt(6, 6), 0x0C);
  WinWrite(w, "\x1b*aaaaaaaaaaaaaaaa\r\nbbbbbbbbbbbbbbbb\r\ncccccccccccccccc");
  EXPECT_EQ(TextChar(w, 2, 3), 'c');
  WinWrite(w, "\n");  // on the last row: scroll
  EXPECT_EQ(TextRow(w, 0), "bbbbbbbbbbbbbbbb");
  EXPECT_EQ(TextRow(w, 1), "cccccccccccccccc");
  EXPECT_EQ(TextChar(w, 2, 3), 0xB3);
  EXPECT_EQ(TextAttr(w, 2, 3), 0x0C);
  EXPECT_EQ(TextChar(w, 2, 0), ' ');
  EXPECT_EQ(w->cursorRow, 2);
  WinWrite(w, "\x1b*");
  for (int row = 0; row < 3; ++row) EXPECT_EQ(TextChar(w, row, 3), 0xB3);
}

TEST_F(WindowsTest, StatusTextWritesTheTopRowInTheStatusAttribute) {
  StatusText(75, 10, "abc");
  EXPECT_EQ(ScreenRow(1).substr(75), "abc  ");
  EXPECT_EQ(AttrAt(1, 76), 0x70);
  EXPECT_EQ(AttrAt(1, 80), 0x70);
  EXPECT_EQ(CharAt(2, 1), ' ');  // nothing spilled into the next row
}

struct VideoCase {
  bool monochrome;
  uint16_t segment, frame, field, cursorShape;
};

class VideoTest : public ::testing::TestWithParam<VideoCase> {
 protected:
  void TearDown() override { pc::testing::StopHeadless(); }
};

TEST_P(VideoTest, AttributesAndCursorFollowTheAdapter) {
  const VideoCase& c = GetParam();
  pc::testing::HeadlessOptions options;
  options.monochrome = c.monochrome;
  pc::testing::StartHeadless(options);
  InitWindows();
  EXPECT_EQ(videoSegment, c.segment);
  EXPECT_EQ(frameAttr, c.frame);
  EXPECT_EQ(fieldAttr, c.field);
  EXPECT_EQ(titleAttr, 0x7000);
  EXPECT_EQ(setupAttr, 0x0A00);
  Window* w = nullptr;
  CreateWindow(0, 0, 10, 5, &w, "");
  Display(w);
  EXPECT_EQ(AttrAt(1, 1), c.frame >> 8);
  CursorOn();
  EXPECT_EQ(pc::BdaCursorShape(), c.cursorShape);
  EXPECT_TRUE(pc::testing::CursorVisible());
  CursorOff();
  EXPECT_EQ(pc::BdaCursorShape(), 0x2E0F);
  EXPECT_FALSE(pc::testing::CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Adapters, VideoTest,
                         ::testing::Values(VideoCase{false, 0xB800, 0x0C00, 0x2000, 0x0708},
                                           VideoCase{true, 0xB000, 0x0700, 0x7000, 0x0B0C}));

TEST_F(WindowsTest, CursorStackRestoresNestedStates) {
  EXPECT_TRUE(CursorIsOn());
  PushCursor(false);
  PushCursor(true);
  EXPECT_TRUE(CursorIsOn());
  PopCursor();
  EXPECT_FALSE(CursorIsOn());
  PopCursor();
  EXPECT_TRUE(CursorIsOn());
  PopCursor();  // nothing saved: hidden
  EXPECT_FALSE(CursorIsOn());
  EXPECT_FALSE(pc::testing::CursorVisible());
}

TEST_F(WindowsTest, CursorStackHoldsNineStates) {
  // Ten pushes alternating from visible: the tenth saves nothing.
  for (int i = 0; i < 10; ++i) PushCursor(i % 2 == 0);
  bool states[10];
  for (int i = 0; i < 10; ++i) {
    PopCursor();
    states[i] = CursorIsOn();
  }
  // Push k (0-based) saved the state push k-1 set; the ninth pop finds
  // the initial visible state, the tenth an empty stack.
  bool want[10] = {false, true, false, true, false, true, false, true, true, false};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(states[i], want[i]) << i;
}

}  // namespace
}  // namespace kaltune
