/*
 * Tests Notice in two ways. The NoticeTest cases run on the test's own thread with the keys queued
 * beforehand, so a waiting notice finds its key at once. NoticeWaitTest runs a small program on a
 * thread of its own, looks at the screen while a notice is held open and then releases it with a
 * key. Open notices are read from the screen, closed ones from the window's cells, which keep
 * their text.
 */
#include "kaltune/screen/notice.h"

#include <gtest/gtest.h>

#include <string>

#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/tests/screen_fixture.h"
#include "kaltune/screen/windows.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "pc/machine.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

using pc::testing::PushKey;
using pc::testing::PushText;
using pc::testing::ScreenRow;

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// Text row of the notice window (12, 8, 50 x 13) on the screen.
std::string NoticeRow(int row) { return Trim(ScreenRow(8 + 3 + row).substr(14, 46)); }

// The same row in the window's own cells, while it is hidden.
std::string HiddenNoticeRow(int row) {
  // Cells come 50 to a row and two bytes each, character first; columns 2 to 47 leave out frame
  // and margin. Text row 1 starts at byte ((1 + 2) * 50 + 2) * 2 = 304.
  std::string text;
  for (int col = 2; col < 48; ++col) text += static_cast<char>(noticeWindow->cells[((row + 2) * 50 + col) * 2]);
  return Trim(text);
}

class NoticeTest : public testing::ScreenKitTest {};

TEST_F(NoticeTest, LevelZeroStaysOpenAndLaterNoticesAppend) {
  std::string bare = pc::testing::ScreenText();
  // Queued first because the level 1 notice below blocks this very thread; the level 0 notices do
  // not take it.
  PushText("k");
  Notice("one", 0);
  EXPECT_TRUE(NoticeOpen());
  EXPECT_EQ(TopWindow(), noticeWindow);
  EXPECT_EQ(NoticeRow(0), "one");
  Notice(" two", 0);
  EXPECT_EQ(NoticeRow(0), "one two");
  EXPECT_EQ(ScreenRow(9).substr(12, 9), "\xC9 Notice ");
  Notice(" three", 1);  // waits: takes the k
  EXPECT_FALSE(NoticeOpen());
  EXPECT_FALSE(pc::testing::KeysExhausted());
  EXPECT_EQ(pc::testing::ScreenText(), bare);
  EXPECT_EQ(HiddenNoticeRow(0), "one two three");
}

TEST_F(NoticeTest, ANewNoticeClearsTheOldOneAndCutsAt120) {
  PushText("k");
  Notice("old text\r\nsecond row", 1);
  std::string row(40, 'x');
  PushText("k");
  // The line breaks count towards the limit: 40 + 2 + 40 + 2 = 84 characters come before the third
  // row, which leaves 36 of its 40.
  Notice(row + "\r\n" + row + "\r\n" + row + "\r\n" + "past the cut", 1);
  EXPECT_EQ(HiddenNoticeRow(0), row);
  EXPECT_EQ(HiddenNoticeRow(1), row);
  EXPECT_EQ(HiddenNoticeRow(2), std::string(36, 'x'));
  EXPECT_EQ(HiddenNoticeRow(3), "");
  EXPECT_FALSE(pc::testing::KeysExhausted());
}

// Levels 1 to 3 wait for a key: the program runs on its own thread.
int NoticeProgram(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 1;
  testing::StartScreenKit(testing::ScreenKitTexts());
  ReplaceHelp(80, 81);
  // Gives the cursor a known state, so that its showing at level 3 and its hiding afterwards are
  // both the notice's doing.
  CursorOff();
  for (int level = 1; level <= 3; ++level) Notice("Level " + std::to_string(level), level);
  ShowHelpLine(81);  // marks the end
  CloseMessages();
  pc::StopMachine();
  return 0;
}

TEST(NoticeWaitTest, LevelsAddTheKeyMessageAndTheCursor) {
  testing::TempDir dir;
  dir.Enter();
  pc::testing::RunProgram(NoticeProgram);
  struct Expect {
    bool keyMessage, cursor;
  } want[] = {{false, false}, {true, false}, {true, true}};
  for (int level = 1; level <= 3; ++level) {
    std::string text = "Level " + std::to_string(level);
    ASSERT_TRUE(pc::testing::WaitForText(text)) << pc::testing::ScreenDump();
    EXPECT_EQ(NoticeRow(0), text);
    EXPECT_EQ(NoticeRow(1), want[level - 1].keyMessage ? "(key)" : "") << level;
    EXPECT_EQ(pc::testing::CursorVisible(), want[level - 1].cursor) << level;
    EXPECT_EQ(Trim(ScreenRow(25)), "Press any key");
    PushKey("Enter");
  }
  int exitCode = -1;
  ASSERT_TRUE(pc::testing::WaitExit(&exitCode));
  EXPECT_EQ(Trim(ScreenRow(25)), "Base help two");
  EXPECT_FALSE(pc::testing::CursorVisible());
  EXPECT_EQ(Trim(ScreenRow(12)), "");  // the notice is gone
  dir.Leave();
}

}  // namespace
}  // namespace kaltune
