/*
 * Turns the headless screen into text and compares it with a stored golden file. GoldenOfScreen
 * builds the text from characters and attributes, with the clock cells masked on request.
 * MatchesGolden then splits both texts into lines and reports the first row that differs, or
 * rewrites the file when the environment asks for it.
 */
#include <gtest/gtest.h>

#include "kaltune/tests/screen_golden.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "pc/host/cp437.h"
#include "pc/testing/headless_harness.h"

namespace kaltune::testing {

namespace {

std::string GoldenPath(const std::string& name) { return std::string(TEST_SOURCE_DIR) + "/kaltune/tests/golden/" + name; }

// A final line end adds no empty entry, but the blank line between characters and attributes is
// kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string Utf8Of(uint8_t code) {
  // Code 0 is written as a space, so the golden text holds no NUL bytes.
  char32_t ch = code == 0 ? U' ' : pc::host::Cp437ToUnicode(code);
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    // Three bytes are enough, as code page 437 maps to nothing above U+FFFF. For example 0xB3 is
    // U+2502 and becomes E2 94 82.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

bool IsClockCell(int row, int col) { return row == 0 && col >= 59 && col <= 78 && col != 70; }

std::string GoldenOfScreen(bool maskClock) {
  std::string text;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col)
      text += maskClock && IsClockCell(row - 1, col - 1) ? "." : Utf8Of(pc::testing::CharAt(row, col));
    text += '\n';
  }
  text += '\n';
  for (int row = 1; row <= 25; ++row) {
    std::string attributes = pc::testing::AttrRow(row);
    // Each cell takes two hex digits, so column 59 starts at offset 118; two dots keep the row's
    // length.
    for (int col = 0; col < 80; ++col)
      if (maskClock && IsClockCell(row - 1, col)) attributes.replace(static_cast<size_t>(2 * col), 2, "..");
    text += attributes + '\n';
  }
  return text;
}

std::string GoldenCharacters(const std::string& golden) {
  std::vector<std::string> lines = Lines(golden);
  std::string text;
  for (size_t i = 0; i < 25 && i < lines.size(); ++i) text += lines[i] + '\n';
  return text;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& screen) {
  std::string path = GoldenPath(name);
  const char* update = getenv("KALTUNE_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << screen;
    return ::testing::AssertionFailure() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "no golden screen " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  std::vector<std::string> want = Lines(expected.str()), got = Lines(screen);
  // Runs to the longer of the two texts, so surplus lines on either side are compared too, against
  // an empty string.
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    std::string w = i < want.size() ? want[i] : "", g = i < got.size() ? got[i] : "";
    if (w != g) {
      // Index 0 is character row 1, index 25 the blank line, and index 26 attribute row 1.
      bool attributes = i > 25;
      return ::testing::AssertionFailure()
             << (attributes ? "attribute" : "character") << " row " << (attributes ? i - 25 : i + 1)
             << " differs\n  want: " << w << "\n  got:  " << g;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kaltune::testing
