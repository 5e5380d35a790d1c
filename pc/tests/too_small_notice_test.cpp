// The notice a display too small for the PC screen shows: whole words on
// each line, as many lines as there are rows.
#include "pc/host/too_small_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(TooSmallNotice, BreaksBetweenWordsToFitAndStopsAtTheLastRow) {
  struct Case {
    int cols, rows;
    Lines lines;
  } cases[] = {
      {79, 25, {"This program needs a window of at least 80 x 25; this one is 79 x 25."}},
      {40, 10, {"This program needs a window of at least", "80 x 25; this one is 40 x 10."}},
      {12, 3, {"This program", "needs a", "window of at"}},
      {4, 2, {"This", "prog"}},  // a word longer than the line is cut
      {0, 5, {}},
      {30, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    Lines lines = pc::host::TooSmallNotice("window", c.cols, c.rows);
    EXPECT_EQ(lines, c.lines);
    for (const std::string& line : lines) EXPECT_LE(line.size(), static_cast<size_t>(c.cols)) << line;
  }
}

}  // namespace
