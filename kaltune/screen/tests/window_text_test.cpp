#include "kaltune/screen/window_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kaltune/screen/windows.h"
#include "kaltune/screen/tests/screen_fixture.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

using pc::testing::AttrAt;
using pc::testing::ScreenRow;

// A window at the screen's top-left, 10 x 7: text columns 0..5, rows 0..3.
// Text row r is screen row r + 3 (1-based), text column c screen column c + 3.
std::string TextRow(int row) { return ScreenRow(row + 3).substr(2, 6); }

struct TextCase {
  const char* name;
  std::string text;
  const char* rows[4];
  int cursorRow, cursorCol;
};

const TextCase kTextCases[] = {
    {"PastTheLastColumnIsDropped", "abcdefgh", {"abcdef", "", "", ""}, 0, 6},
    {"ReturnToColumnZero", "abc\rX", {"Xbc", "", "", ""}, 0, 1},
    {"LineFeedKeepsTheColumn", "ab\ncd", {"ab", "  cd", "", ""}, 1, 4},
    {"LineFeedOnTheLastRowScrolls", "1\r\n2\r\n3\r\n4\r\n5", {"2", "3", "4", "5"}, 3, 1},
    {"UpStopsAtRowZero", "\x0b" "a\r\n\nb\x0b" "c", {"a", " c", "b", ""}, 1, 2},
    {"DownNeverScrolls", "\x16\x16\x16\x16\x16x", {"", "", "", "x"}, 3, 1},
    {"RightMovesWithoutWriting", "a\x0c\x0c" "b", {"a  b", "", "", ""}, 0, 4},
    {"RightStopsAtTheLastColumn", "abcde\x0c\x0c" "f", {"abcdef", "", "", ""}, 0, 6},
    {"BackspaceErasesNothing", "ab\x08" "c\x08\x08\x08\x08" "d", {"dc", "", "", ""}, 0, 1},
    {"HomeCode", "ab\r\ncd\x1ex", {"xb", "cd", "", ""}, 0, 1},
    {"OtherControlCodesAreIgnored", "a\x07\x01\x1f" "b", {"ab", "", "", ""}, 0, 2},
    {"ClearAndHome", "abc\r\ndef\x1b*g", {"g", "", "", ""}, 0, 1},
    {"InsertRow", "11\r\n22\r\n33\r\n44\x0b\x0b\x1b" "Ex", {"11", "  x", "22", "33"}, 1, 3},
    {"DeleteRow", "11\r\n22\r\n33\r\n44\x0b\x0b\x1bR", {"11", "33", "44", ""}, 1, 2},
    {"InsertBlank", "abcdef\r\x0c\x1bQ", {"a bcde", "", "", ""}, 0, 1},
    {"DeleteCharacter", "abcdef\r\x0c\x1bW", {"acdef", "", "", ""}, 0, 1},
    {"InsertBlankPastTheLastColumnDoesNothing", "abcdef\x1bQ\x1bW", {"abcdef", "", "", ""}, 0, 6},
    {"ReverseLineFeedOnRowZeroScrollsDown", "11\r\n22\x1e\x1bjx", {"x", "11", "22", ""}, 0, 1},
    {"ReverseLineFeedBelowRowZeroMovesUp", "11\r\n22\x1bjx", {"11x", "22", "", ""}, 0, 3},
    {"UnknownEscapeIsSwallowed", "\x1bZab", {"ab", "", "", ""}, 0, 2},
    {"CursorAddress", "\x1b=\x22\x21x", {"", "  x", "", ""}, 1, 3},
    {"CursorAddressBelow32GivesZero", "zz\r\n\x1b=\x05\x05y", {"yz", "", "", ""}, 0, 1},
    {"CursorAddressIsLimited", "\x1b=\xff\xffz", {"", "", "", "     z"}, 3, 6},
};

using testing::Trim;

class WindowTextTest : public ::testing::TestWithParam<TextCase> {
 protected:
  void SetUp() override {
    pc::testing::StartHeadless();
    InitWindows();
    CreateWindow(0, 0, 10, 7, &window, "");
  }
  void TearDown() override { pc::testing::StopHeadless(); }

  void Check() {
    const TextCase& c = GetParam();
    for (int row = 0; row < 4; ++row) EXPECT_EQ(Trim(TextRow(row)), c.rows[row]) << "row " << row;
    EXPECT_EQ(window->cursorRow, c.cursorRow);
    EXPECT_EQ(window->cursorCol, c.cursorCol);
  }
  Window* window = nullptr;
};

TEST_P(WindowTextTest, OnTheScreen) {
  Display(window);
  WinWrite(window, GetParam().text);
  Check();
}

// The same text into a hidden window's own cells (row pitch w, not 80).
TEST_P(WindowTextTest, InAHiddenWindow) {
  WinWrite(window, GetParam().text);
  Display(window);
  Check();
}

INSTANTIATE_TEST_SUITE_P(Codes, WindowTextTest, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

class WindowTextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::testing::StartHeadless();
    InitWindows();
    CreateWindow(0, 0, 10, 7, &window, "");
    Display(window);
  }
  void TearDown() override { pc::testing::StopHeadless(); }
  Window* window = nullptr;
};

TEST_F(WindowTextScreenTest, AttributeSequences) {
  struct Case {
    std::string text;
    uint8_t attr;  // of the character written after the text
  } cases[] = {
      {"\x1bG0", 0x02},  {"\x1bG5", 0x28},  {"\x1bG?", 0x98},  // index 15
      {"\x1bG3\x1bG@", 0x8A},  // 16: consumed and ignored
      {"\x1bG3\x1bG/", 0x8A},  // -1
      {"\x1bG3\x1bH1", 0x89},  // foreground bits only; blink and intensity stay
      {"\x1bGf\x1bH7", 0x8F},  // G index 54: ignored, so 89h from the case before
      {"\x1bG3\x1bI7", 0xFA},  // background bits 4-6; blink stays
      {"\x1bG0\x1bI8", 0x02},  // out of range: ignored
  };
  for (const Case& c : cases) {
    WinWrite(window, "\x1e" + c.text + "x");
    EXPECT_EQ(AttrAt(3, 3), c.attr) << c.text.substr(1);
    EXPECT_EQ(window->attribute, c.attr << 8);
    EXPECT_EQ(ScreenRow(3)[2], 'x');
  }
}

TEST_F(WindowTextScreenTest, SequenceSplitAcrossWrites) {
  const std::pair<const char*, uint16_t> steps[] = {
      {"\x1b", kEscStarted}, {"=", kEscAddressColumn}, {"\x23", kEscAddressRow}, {"\x22", kEscNormal}};
  for (const auto& [piece, state] : steps) {
    WinWrite(window, piece);
    EXPECT_EQ(window->escapeState, state);
  }
  WinWrite(window, "q");
  EXPECT_EQ(Trim(TextRow(2)), "   q");
  WinWrite(window, "\x1bG");
  WinWrite(window, "4r");
  EXPECT_EQ(AttrAt(5, 7), 0x20);
  EXPECT_EQ(pc::testing::CharAt(5, 7), 'r');
}

TEST_F(WindowTextScreenTest, ClearedRowsTakeTheWindowAttributeFromTheTemplate) {
  // Cleared rows copy the margin row, not the current text attribute.
  WinWrite(window, "\x1bG5abc\x1b*");
  EXPECT_EQ(AttrAt(3, 3), 0x07);
  // Inserted blanks and the cell freed by a delete take the text attribute.
  WinWrite(window, "abc\r\x1bQ\x1bW");
  EXPECT_EQ(AttrAt(3, 3), 0x28);
  EXPECT_EQ(AttrAt(3, 8), 0x28);
}


// Windows are made at least 5 x 4, but the interpreter must not depend on
// that: in a smaller window every code and sequence leaves the cells (and
// the bytes around them) as they were, and in the smallest windows with a
// text area nothing is written outside it.
TEST(WindowTextSizeTest, TinyWindowsWriteNothingOutsideTheirTextArea) {
  const std::string text =
      "ab\r\n\n\n\x0b\x16\x0c\x08\x1e" "cd\x1b*\x1b" "E\x1bR\x1bQ\x1bW\x1bj\x1b=\xff\xff" "ef\x1bG3g";
  constexpr size_t kGuard = 64;
  for (int w = 1; w <= 6; ++w) {
    for (int h = 1; h <= 5; ++h) {
      Window window;
      window.width = static_cast<uint8_t>(w);
      window.height = static_cast<uint8_t>(h);
      window.attribute = 0x0A00;
      const size_t cellBytes = static_cast<size_t>(w * h * 2);
      std::vector<uint8_t> buffer(kGuard + cellBytes + kGuard, 0x5A);
      const std::vector<uint8_t> before = buffer;
      InterpretText(&window, buffer.data() + kGuard, w, text);
      const bool hasText = w >= 5 && h >= 4;
      const int lastRow = std::max(h - 4, 0), lastCol = std::max(w - 5, 0);
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
      for (size_t i = 0; i < buffer.size(); ++i) {
        bool inText = false;
        if (hasText && i >= kGuard && i < kGuard + cellBytes) {
          int cell = static_cast<int>(i - kGuard) / 2;
          int row = cell / w - 2, col = cell % w - 2;
          inText = row >= 0 && row <= lastRow && col >= 0 && col <= lastCol;
        }
        if (!inText) {
          ASSERT_EQ(buffer[i], before[i]) << "byte " << i;
        }
      }
      EXPECT_LE(window.cursorRow, lastRow);
      EXPECT_LE(window.cursorCol, hasText ? lastCol + 1 : 0);
    }
  }
}

}  // namespace
}  // namespace kaltune
