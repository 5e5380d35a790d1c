/*
 * Drives the text-window routines on a headless machine and reads the result back from its screen
 * cells, cursor and attributes. A fixture starts the machine before each test and stops it
 * afterwards. GotoXY and WhereX count from the window's corner, while ScreenRow, CharAt and AttrAt
 * take screen positions from 1.
 */
#include "pc/crt.h"

#include <gtest/gtest.h>

#include "pc/testing/headless_harness.h"
#include "pc/video.h"

namespace pt = pc::testing;
using namespace pc::crt;

class CrtTest : public ::testing::Test {
 protected:
  void SetUp() override { pt::StartHeadless(); }
  void TearDown() override { pt::StopHeadless(); }
};

TEST_F(CrtTest, WriteWrapsAtWindowEdgeAndScrollsAtBottom) {
  Window(10, 5, 14, 6);  // 5 columns, 2 rows
  TextAttr = 0x1E;
  ClrScr();
  Write("ABCDEFGHIJKLMNO");
  // Rows: "ABCDE" scrolled away, "FGHIJ" then "KLMNO" and the cursor wraps
  // onto a fresh bottom row, scrolling once more.
  EXPECT_EQ(pt::ScreenRow(5).substr(9, 5), "KLMNO");
  EXPECT_EQ(pt::ScreenRow(6).substr(9, 5), "     ");
  // The row scrolled in is filled with TextAttr, not with the 07h around the window.
  EXPECT_EQ(pt::AttrAt(6, 10), 0x1E);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  // Nothing outside the window changed.
  EXPECT_EQ(pt::CharAt(5, 9), ' ');
  EXPECT_EQ(pt::AttrAt(5, 9), 0x07);
  EXPECT_EQ(pt::AttrAt(5, 15), 0x07);
}

TEST_F(CrtTest, ControlCharactersAndGlyphs) {
  GotoXY(5, 3);
  // Backspace only moves the cursor, so the c overwrites the b.
  Write("ab\bc");
  EXPECT_EQ(pt::ScreenRow(3).substr(4, 3), "ac ");
  Write("\r");
  EXPECT_EQ(WhereX(), 1);
  Write("\n");
  EXPECT_EQ(WhereY(), 4);
  EXPECT_EQ(WhereX(), 1);
  Write(std::string_view("\x18\x19\x1a\xc9", 4));  // arrows and a frame corner are glyphs
  EXPECT_EQ(pt::CharAt(4, 1), 0x18);
  EXPECT_EQ(pt::CharAt(4, 4), 0xC9);
}

TEST_F(CrtTest, GotoXYOutsideWindowIsIgnoredAndClrEolKeepsToWindow) {
  Window(3, 3, 20, 10);
  GotoXY(2, 2);
  GotoXY(30, 1);
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);
  // Cells are two bytes, character then attribute, so column 26 starts at byte 25 * 2.
  pc::VideoMemory()[3 * pc::kRowBytes + 25 * 2] = 'Z';  // row 4, column 26: outside
  pc::VideoMemory()[3 * pc::kRowBytes + 10 * 2] = 'Y';  // row 4, column 11: inside
  TextAttr = 0x70;
  // Window position 5,2 is screen column 7, row 4; ClrEol blanks columns 7 to 20.
  GotoXY(5, 2);
  ClrEol();
  EXPECT_EQ(pt::CharAt(4, 11), ' ');
  EXPECT_EQ(pt::AttrAt(4, 20), 0x70);
  EXPECT_EQ(pt::AttrAt(4, 21), 0x07);
  EXPECT_EQ(pt::CharAt(4, 26), 'Z');
  Window(0, 1, 80, 25);  // invalid: ignored
  EXPECT_EQ(WindMinX(), 3);
}

TEST_F(CrtTest, ReadKeyGivesZeroThenScanForExtendedKeys) {
  pt::PushKey("F1");
  pt::PushText("a");
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(static_cast<uint8_t>(ReadKey()), 0x3B);
  EXPECT_EQ(ReadKey(), 'a');
  // Taking the last scripted key is not yet running out.
  EXPECT_FALSE(pt::KeysExhausted());
}

TEST_F(CrtTest, TextColorAndBackground) {
  TextAttr = 0x07;
  TextColor(14);
  TextBackground(1);
  EXPECT_EQ(TextAttr, 0x1E);
  TextColor(14 + 128);  // blink
  EXPECT_EQ(TextAttr, 0x9E);
  // 140 is 128 + 12: blink and colour 12 over the kept background 1 give 9Ch.
  TextColor(140);  // light red, blinking
  EXPECT_EQ(TextAttr, 0x9C);
  WriteInt(42, 5);
  EXPECT_EQ(pt::ScreenRow(1).substr(0, 5), "   42");
}
