// Golden screens: an 80 x 25 screen kept as a text file beside the tests,
// 25 rows of characters (code page 437 shown as UTF-8), a blank line, and
// 25 rows of attributes in hex, reviewed like code when they change.
// With KALTUNE_UPDATE_GOLDEN=1 in the environment a comparison writes the
// screen it got over the file instead (and fails, so it is never silent).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kaltune::testing {

// The headless screen in the golden form. With maskClock the date and
// time cells of the status bar (columns 59-69 and 71-78) show as dots, as
// a screen taken from the wall clock must.
std::string GoldenOfScreen(bool maskClock = false);
bool IsClockCell(int row, int col);  // 0-based
// Rows of characters of a golden text (its first 25 lines).
std::string GoldenCharacters(const std::string& golden);

// Compares with TEST_SOURCE_DIR/kaltune/tests/golden/<name>; on a mismatch
// the message names the first cell that differs.
::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& screen);

std::string Utf8Of(uint8_t code);

}  // namespace kaltune::testing
