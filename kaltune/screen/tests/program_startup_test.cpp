// The program's start-up as a user meets it, headless: message file, status
// bar, windows by message number, keys with Tab and F1, line and choice
// entry, leaving on Esc.
#include <gtest/gtest.h>

#include <string>

#include "kaltune/program.h"
#include "kaltune/screen/tests/screen_fixture.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

using pc::testing::PushKey;
using pc::testing::PushText;
using pc::testing::ScreenRow;

// Strips character 0 too, which the fixture's Trim leaves in place, so a row compares equal
// whether its end holds blanks or zeros.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

testing::MessageTexts StartupTexts() {
  testing::MessageTexts texts = testing::ScreenKitTexts();
  texts.shortTexts[10] = "Title of the program";
  texts.shortTexts[13] = "Setup";
  // Choice texts hold entries of equal width without separators: two of 4 characters here, two of
  // 10 in message 23, blanks included. The rows expected below show one entry at a time.
  texts.shortTexts[21] = "COM1COM2";
  texts.shortTexts[23] = "Frequency Tone code ";
  texts.shortTexts[39] = "Number\r\nName\r\nTones\r\nPort";
  texts.shortTexts[50] = "Start text";
  texts.shortTexts[60] = "Start";
  texts.shortTexts[84] = "Setup help line";
  texts.longTexts[481] = "Help for the name field.";
  return texts;
}

// The setup window: 65 x 12 at (12, 4); field values at text column 19.
std::string SetupRow(int row) { return Trim(ScreenRow(4 + 3 + row).substr(14, 61)); }

class ProgramStartupTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.Enter(); }
  void TearDown() override { dir.Leave(); }
  testing::TempDir dir;
};

// The fresh directory holds no KALTUNE.MSG. The exit code is 0 even so; only the output tells of
// the error.
TEST_F(ProgramStartupTest, WithoutMessageFileEndsWithTheFatalText) {
  pc::testing::RunProgram(KaltuneMain);
  int exitCode = -1;
  ASSERT_TRUE(pc::testing::WaitExit(&exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(pc::testing::CapturedStdout(), "Fatal Error: Message file not found");
}

TEST_F(ProgramStartupTest, OpensWindowsAndEditsFields) {
  // Must be in place before the program starts, since start-up ends at once without it.
  testing::WriteMessageFile("KALTUNE.MSG", StartupTexts());
  pc::testing::RunProgram(KaltuneMain);
  ASSERT_TRUE(pc::testing::WaitForText("Setup help line")) << pc::testing::ScreenDump();
  EXPECT_EQ(ScreenRow(1).substr(1, 20), "Title of the program");
  EXPECT_EQ(ScreenRow(3).substr(0, 7), "\xC9 Start");
  EXPECT_EQ(ScreenRow(5).substr(12, 7), "\xC9 Setup");
  // The literals are split after \xB3 because a hex escape takes in every hex digit that follows
  // it, such as 0, C or F.
  EXPECT_EQ(SetupRow(0), "Number            \xB3" "0");
  EXPECT_EQ(SetupRow(2), "Tones             \xB3" "Frequency");
  EXPECT_EQ(SetupRow(3), "Port              \xB3" "COM1");
  EXPECT_EQ(ScreenRow(5).substr(0, 12), "\xBA Start text");  // the start window's part left of the setup window
  EXPECT_TRUE(pc::testing::CursorVisible());

  // The background task keeps the clock while the program waits for keys.
  pc::testing::Idle(100);
  ASSERT_TRUE(pc::testing::WaitIdle());
  std::string clock = ScreenRow(1).substr(71, 8);
  EXPECT_EQ(clock, "10:30:00");
  // Only a change is checked, not the new time.
  pc::testing::Idle(2000);
  ASSERT_TRUE(pc::testing::WaitIdle());
  EXPECT_NE(ScreenRow(1).substr(71, 8), clock);

  // Enter moves from Number to Name, where F1 opens the help and Esc closes only that. The next
  // Enter goes on to Tones, where Right picks the second choice. Down reaches Port, where Left
  // steps back from the first choice and wraps to the last, and Up returns to Tones.
  PushText("42");
  PushKey("Enter");
  PushText("hello");
  PushKey("F1");
  ASSERT_TRUE(pc::testing::WaitForText("Help for the name field."));
  PushKey("Esc");
  PushKey("Enter");
  PushKey("Right");
  PushKey("Down");
  PushKey("Left");
  PushKey("Up");
  ASSERT_TRUE(pc::testing::WaitIdle());
  EXPECT_FALSE(pc::testing::ScreenContains("Help for the name field."));
  EXPECT_EQ(SetupRow(0), "Number            \xB3" "42");
  EXPECT_EQ(SetupRow(1), "Name              \xB3" "hello");
  EXPECT_EQ(SetupRow(2), "Tones             \xB3" "Tone code");
  EXPECT_EQ(SetupRow(3), "Port              \xB3" "COM2");

  // With no help open, Esc now leaves the program.
  PushKey("Esc");
  int exitCode = -1;
  ASSERT_TRUE(pc::testing::WaitExit(&exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(pc::testing::KeysExhausted());
}

}  // namespace
}  // namespace kaltune
