/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions: a table of known
 * glyphs, the terminal width of the 256 codes, and the way back from a character to its code.
 * Codes 00h and 20h both draw a blank, which is why the reverse test leaves 00h out of its loop
 * and asks for the space separately.
 */
#include "pc/host/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

using pc::host::Cp437ToUnicode;
using pc::host::UnicodeToCp437;

TEST(Cp437Test, CodesShowTheirPcGlyphs) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},  {0x01, U'☺'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x10, U'►'}, {0x11, U'◄'},
      {0x18, U'↑'},  {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x1F, U'▼'}, {0x20, U' '},
      {0x41, U'A'},  {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'}, {0x9B, U'¢'}, {0xA8, U'¿'},
      {0xB0, U'░'},  {0xB1, U'▒'}, {0xB3, U'│'}, {0xBA, U'║'}, {0xBB, U'╗'}, {0xBC, U'╝'},
      {0xBF, U'┐'},  {0xC0, U'└'}, {0xC4, U'─'}, {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCD, U'═'},
      {0xD9, U'┘'},  {0xDA, U'┌'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'}, {0xE1, U'ß'},
      {0xE6, U'µ'},  {0xF8, U'°'}, {0xFA, U'·'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph) << "code " << std::hex << int(c.code);
  }
}

// A missing entry, a control character or a double-width glyph would shift
// every later cell of its row on the terminal.
TEST(Cp437Test, EveryCodeIsOneTerminalCellWide) {
  const char* previous = setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale call may overwrite the text behind the returned pointer.
  std::string saved = previous ? previous : "C";
  // wcwidth judges by LC_CTYPE; the plain C locale may report glyphs outside ASCII as unprintable.
  ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(code)))), 1)
        << "code " << std::hex << code;
  }
  setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437Test, TypedCharactersFindTheirCode) {
  // Starts at 1: 00h maps to the space, which comes back as 20h.
  for (int code = 1; code < 256; ++code) {
    uint8_t found = 0;
    ASSERT_TRUE(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code)), &found)) << code;
    EXPECT_EQ(found, code) << "two codes share a glyph";
  }
  uint8_t found = 0;
  ASSERT_TRUE(UnicodeToCp437(U' ', &found));
  EXPECT_EQ(found, 0x20);  // not 00h, which is also drawn blank
  EXPECT_FALSE(UnicodeToCp437(U'€', &found));
  EXPECT_FALSE(UnicodeToCp437(U'\u4E00', &found));
}
