// The windows of the main screen as the window table gives them: place,
// size, title and divider lines, each checked in the window's own cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/shell/main_screen.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/startup.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;

// The window is reached through a function, so its pointer is read when the case is checked. Place
// and size count character cells from zero, title is a message number, and dividers are columns
// counted from the window's own left edge.
struct WindowCase {
  const char* name;
  Window* (*window)();
  int x, y, w, h;
  int title;
  std::vector<int> dividers;
};

// Each cell takes two bytes with the character first, and rows follow one another at the window's
// own width. In a window 38 wide, column 17 of row 5 is byte (5 * 38 + 17) * 2 = 414. Column and
// row must lie inside the window.
uint8_t CharAt(const Window* window, int column, int row) {
  return window->cells[static_cast<size_t>((row * window->width + column) * 2)];
}

std::string TopRow(const Window* window) {
  std::string row;
  for (int column = 0; column < window->width; ++column) row += static_cast<char>(CharAt(window, column, 0));
  return row;
}

TEST(MainWindowsTest, EveryWindowStandsWhereTheTableSaysWithItsTitleAndDividers) {
  testing::ProgramTree tree;
  tree.Enter();
  std::map<int, std::string> texts = {{10, "Bar"}};
  // Each text carries its own message number, so a window given the wrong title fails. All the
  // numbers have two digits, so no title is the beginning of another.
  for (int n : {11, 12, 13, 14, 15, 16, 60, 61, 62, 63, 64, 65, 66}) texts[n] = "Title" + std::to_string(n);
  testing::WriteShortMessages(tree.bin + "KALTUNE.MSG", texts);
  ht::StartHeadless(tree.Options());
  StartUnits();
  ASSERT_TRUE(Startup());
  CreateMainWindows();

  const WindowCase cases[] = {
      {"help", [] { return HelpWindow(); }, 8, 9, 50, 12, 12, {}},
      {"start", [] { return mainWindows.start; }, 0, 2, 38, 10, 60, {17}},
      {"spare", [] { return mainWindows.spare; }, 0, 13, 38, 11, 61, {23}},
      {"group 0", [] { return mainWindows.group[0]; }, 0, 2, 38, 22, 62, {25}},
      {"group 1", [] { return mainWindows.group[1]; }, 41, 2, 37, 21, 63, {25}},
      {"group 2", [] { return mainWindows.group[2]; }, 2, 4, 38, 11, 64, {26}},
      {"group 3", [] { return mainWindows.group[3]; }, 4, 6, 38, 18, 64, {26}},
      {"group 4", [] { return mainWindows.group[4]; }, 43, 12, 37, 12, 65, {24}},
      {"channel", [] { return mainWindows.channel; }, 0, 10, 38, 14, 66, {5, 10, 15, 26}},
      {"notice", [] { return noticeWindow; }, 12, 8, 50, 13, 11, {}},
      {"setup", [] { return mainWindows.setup; }, 12, 4, 65, 12, 13, {20}},
      {"file name", [] { return mainWindows.fileName; }, 12, 5, 60, 5, 14, {}},
      {"file list", [] { return mainWindows.fileList; }, 14, 7, 50, 13, 15, {}},
      {"delete question", [] { return mainWindows.deleteQuestion; }, 16, 9, 48, 5, 16, {}},
  };
  for (const WindowCase& c : cases) {
    const Window* window = c.window();
    ASSERT_NE(window, nullptr) << c.name;
    // Position is a byte offset into an 80-column text screen, 160 bytes a row. The help window at
    // 8, 9 gives 9 * 160 + 8 * 2 = 1456, plus the origin offset.
    EXPECT_EQ(window->position, c.y * 160 + c.x * 2 + kTextOriginOffset) << c.name;
    EXPECT_EQ(window->width, c.w) << c.name;
    EXPECT_EQ(window->height, c.h) << c.name;
    EXPECT_NE(TopRow(window).find("Title" + std::to_string(c.title)), std::string::npos) << c.name;
    EXPECT_FALSE(window->shown) << c.name;
    // A divider runs down every inner row; no other inner column has one.
    int middle = c.h / 2;
    // The first and last columns belong to the frame and are left out. One middle row is enough to
    // find a stray divider; an expected one is then followed through each inner row and down to
    // the bottom border, where the character differs.
    for (int column = 1; column < c.w - 1; ++column) {
      bool divider = std::find(c.dividers.begin(), c.dividers.end(), column) != c.dividers.end();
      EXPECT_EQ(CharAt(window, column, middle) == 0xB3, divider) << c.name << ", column " << column;
      if (divider) {
        for (int row = 1; row < c.h - 1; ++row) EXPECT_EQ(CharAt(window, column, row), 0xB3) << c.name;
        EXPECT_EQ(CharAt(window, column, c.h - 1), 0xCF) << c.name << ", bottom of column " << column;
      }
    }
  }
  ht::StopHeadless();
  CloseMessages();
  tree.Leave();
}

}  // namespace
}  // namespace kaltune
