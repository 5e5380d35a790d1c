// kaltune as a user meets it, headless: the main screen and status bar,
// the clock, the exit question, Alt-X and Alt-W.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "kaltune/config/config.h"
#include "kaltune/tests/program_fixture.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;
using testing::Press;
using testing::Type;
using ht::ScreenRow;

// Joins `times` copies of a piece; a count of zero gives an empty string. A two-digit attribute
// repeated 80 times gives the 160 hex characters of one screen row.
std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Builds 25 rows of 80 spaces with a newline between rows but none after the last, hence the
// pop_back: 25 * 81 - 1 = 2024 characters. With the last newline kept, the comparison with
// ScreenText() would fail on length alone.
std::string BlankScreen() {
  std::string screen = Repeat(std::string(80, ' ') + "\n", 25);
  screen.pop_back();
  return screen;
}

// SetUp only prepares the program. Each test starts it with Run or RunWith, so a test can first
// put its own KALTUNE.CFG in place or choose the clock's starting time.
class MainScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { program_.Begin(); }
  void TearDown() override { program_.End(); }
  testing::ProgramTest program_;
};

TEST_F(MainScreenTest, ShowsTheStatusBarAndTheFieldGroupWindows) {
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen()) << ht::ScreenDump();
  std::string bar = ScreenRow(1);
  // ScreenRow counts rows from 1, but the string it returns is indexed from 0. The six bars (B3 is
  // the single vertical line of the PC character set) enclose the cells checked below: 33 to 37
  // hold the version, 59 to 69 the date and 71 to 78 the time.
  for (int column : {0, 32, 38, 58, 70, 79}) EXPECT_EQ(bar[static_cast<size_t>(column)], '\xB3') << column;
  EXPECT_EQ(bar.substr(1, 13), "KT test title");
  EXPECT_EQ(bar.substr(33, 5), "V2.08");
  EXPECT_EQ(bar.substr(39, 4), "    ");
  EXPECT_EQ(bar.substr(43, 15), std::string(15, ' '));  // nothing printing
  EXPECT_EQ(bar.substr(59, 11), "05-Mar-1992");
  EXPECT_EQ(bar.substr(71, 8), "10:30:00");
  // AttrRow gives two hex digits per cell; 70 is black on light grey, across the whole width of
  // the bar.
  EXPECT_EQ(ht::AttrRow(1), Repeat("70", 80));

  // Group 1 on the right: its title and its names, scrolled so that the
  // first name stands on the field's row 0.
  EXPECT_EQ(ScreenRow(3)[41], '\xC9');
  EXPECT_EQ(ScreenRow(3).substr(43, 9), "Group one");
  // Text row 0 lies on screen row 5, so the loop expects Name 279 there and Name 286 on row 12.
  for (int row = 0; row < 8; ++row)
    EXPECT_EQ(ScreenRow(5 + row).substr(43, 8), "Name " + std::to_string(279 + row)) << row;
  // The editor starts in group 0 (its first field that takes keys), so
  // that window is in front of the left-hand stack; group 4 in front of
  // group 1.
  EXPECT_EQ(ScreenRow(3).substr(2, 10), "Group zero");
  EXPECT_EQ(ScreenRow(5).substr(2, 8), "Name 260");
  EXPECT_EQ(ScreenRow(13).substr(45, 10), "Group four");
  EXPECT_EQ(ScreenRow(15).substr(45, 13), "Channel names");
  EXPECT_TRUE(ht::CursorVisible()) << "field 1 waits for its number";
  EXPECT_NE(ScreenRow(25).find("Base help A"), std::string::npos);

  Press("Alt-X");
  int code = -1;
  ASSERT_TRUE(program_.Exit(&code));
  EXPECT_EQ(code, 0);
}

TEST_F(MainScreenTest, Mode300ShowsOnTheStatusBar) {
  program_.Run({"300"});
  ASSERT_TRUE(program_.WaitForMainScreen());
  // The same four cells are blank when the program runs without an argument.
  EXPECT_EQ(ScreenRow(1).substr(39, 4), "300 ");
  Press("Alt-X");
}

TEST_F(MainScreenTest, EscThenNGoesOnAndEscThenYLeavesWritingTheChangedConfiguration) {
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F10");
  Type("5");
  Press("Enter");
  Press("Esc");  // leaves the setup window: the configuration has changed
  // The Esc before this one only closed the setup window; this one reaches the main screen and
  // brings up the question.
  Press("Esc");
  ASSERT_TRUE(ht::WaitForText("Leave the program?")) << ht::ScreenDump();
  EXPECT_NE(ScreenRow(25).find("Y leaves N stays"), std::string::npos);
  EXPECT_TRUE(ht::CursorVisible());

  Type("n");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_FALSE(ht::ScreenContains("Leave the program?"));
  EXPECT_NE(ScreenRow(25).find("Base help A"), std::string::npos);
  EXPECT_TRUE(ht::CursorVisible()) << "editing goes on in the field";

  Press("Esc");
  ASSERT_TRUE(ht::WaitForText("Leave the program?"));
  // Upper case here and lower case n above: the answer is taken in either case.
  Type("Y");
  int code = -1;
  ASSERT_TRUE(program_.Exit(&code));
  EXPECT_EQ(code, 0);
  // Read only after Exit has returned, because no Alt-W was pressed and the changed number is
  // written on the way out.
  std::vector<uint8_t> file = program_.ConfigFile();
  ASSERT_EQ(file.size(), size_t{kConfigFileBytes});
  EXPECT_EQ(file[kCfgSetupNumber], 5);
  EXPECT_EQ(ht::ScreenText(), BlankScreen()) << "the screen is cleared on the way out";
}

TEST_F(MainScreenTest, TheQuestionIgnoresEveryOtherKey) {
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("Esc");
  ASSERT_TRUE(ht::WaitForText("Leave the program?"));
  // Alt-X is among these keys on purpose: it leaves at once from the main screen, but not while
  // the question is open. Waiting for idle after each key makes sure the key has been handled
  // before the screen is checked.
  for (const char* key : {"Enter", "F2", "Alt-X", "Up", "Tab", "Backspace"}) {
    Press(key);
    ASSERT_TRUE(ht::WaitIdle()) << key;
    EXPECT_TRUE(ht::ScreenContains("Leave the program?")) << key;
  }
  for (const char* text : {"x", "q", " ", "1", "e"}) {
    Type(text);
    ASSERT_TRUE(ht::WaitIdle()) << text;
    EXPECT_TRUE(ht::ScreenContains("Leave the program?")) << text;
  }
  Type("N");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_FALSE(ht::ScreenContains("Leave the program?"));

  // Esc answers the question like N.
  Press("Esc");
  ASSERT_TRUE(ht::WaitForText("Leave the program?"));
  Press("Esc");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_FALSE(ht::ScreenContains("Leave the program?"));
  Press("Alt-X");
  int code = -1;
  ASSERT_TRUE(program_.Exit(&code));
}

TEST_F(MainScreenTest, AltXLeavesAtOnceAndAnUnchangedConfigurationIsNotRewritten) {
  std::vector<uint8_t> file(kConfigFileBytes, 0);
  // A byte other than zero sets this file apart from a newly created configuration, which is all
  // zeros, so the final comparison would notice defaults written over it.
  file[kCfgComPort] = 1;
  testing::WriteBytes(program_.tree.work + "KALTUNE.CFG", file);
  struct stat before {};
  ASSERT_EQ(stat("KALTUNE.CFG", &before), 0);
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("Alt-X");
  int code = -1;
  ASSERT_TRUE(program_.Exit(&code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(ht::KeysExhausted()) << "no question waited for a key";
  struct stat after {};
  ASSERT_EQ(stat("KALTUNE.CFG", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "an atomic save would have replaced the file";
  EXPECT_EQ(program_.ConfigFile(), file);
}

TEST_F(MainScreenTest, AltWWritesTheConfigurationAtOnce) {
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F10");
  Type("321");
  Press("Esc");  // Esc keeps the old number
  Press("F10");
  Type("321");
  Press("Enter");
  Press("Esc");
  Press("Alt-W");
  ASSERT_TRUE(ht::WaitIdle());
  // The program is still running here, so the number can only have reached the file through Alt-W.
  // 321 needs both bytes, low byte first: 65 + 1 * 256.
  std::vector<uint8_t> file = program_.ConfigFile();
  ASSERT_EQ(file.size(), size_t{kConfigFileBytes});
  EXPECT_EQ(file[kCfgSetupNumber] | file[kCfgSetupNumber + 1] << 8, 321);
  Press("Alt-X");
}

TEST_F(MainScreenTest, AConfigurationThatCannotBeWrittenIsReportedAndKeptInMemory) {
  std::vector<uint8_t> file(kConfigFileBytes, 0);
  testing::WriteBytes(program_.tree.work + "KALTUNE.CFG", file);
  // Mode 0444 takes away write permission but leaves the file readable.
  ASSERT_EQ(chmod("KALTUNE.CFG", 0444), 0);
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F10");
  Type("77");
  Press("Enter");
  Press("Esc");
  Press("Alt-W");
  ASSERT_TRUE(ht::WaitForText("Config not written")) << ht::ScreenDump();
  EXPECT_NE(ScreenRow(25).find("Press a key"), std::string::npos);
  Type(" ");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_FALSE(ht::ScreenContains("Config not written"));
  // The file still holds the zeros it started with, although 77 was entered and a save was tried.
  EXPECT_EQ(program_.ConfigFile(), file);

  // The number is still in memory: the setup window shows it.
  Press("F10");
  ASSERT_TRUE(ht::WaitForText("Setup help"));
  // The blank after 77 is part of the check: a longer number such as 770 would not match.
  EXPECT_EQ(ScreenRow(7).substr(14 + 20, 3), "77 ");
  Press("Esc");
  // At the way out the write fails again and is reported again.
  Press("Alt-X");
  // The message holds up the exit until a key answers it, so the space must come before waiting
  // for Exit. The failed write still ends with code 0.
  ASSERT_TRUE(ht::WaitForText("Config not written"));
  Type(" ");
  int code = -1;
  ASSERT_TRUE(program_.Exit(&code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(program_.ConfigFile(), file);
}

// One run of the clock: the starting date and time, then the texts the status bar shows at the
// start and one second later.
struct ClockCase {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
  const char* dateBefore;
  const char* timeBefore;
  const char* dateAfter;
  const char* timeAfter;
};

TEST_F(MainScreenTest, TheClockFollowsTheSecondsAndRollsOverAtMidnight) {
  // The cases cover the turn of a year, the step from 1999 to 2000, the leap day of 1992, a plain
  // second and a carry into the minutes. The expected texts also fix the leading zeros, as in
  // 09-Jul and 08:15:00.
  const ClockCase cases[] = {
      {1992, 12, 31, 23, 59, 59, "31-Dec-1992", "23:59:59", "01-Jan-1993", "00:00:00"},
      {1999, 12, 31, 23, 59, 59, "31-Dec-1999", "23:59:59", "01-Jan-2000", "00:00:00"},
      {1992, 2, 28, 23, 59, 59, "28-Feb-1992", "23:59:59", "29-Feb-1992", "00:00:00"},
      {2024, 6, 1, 10, 30, 0, "01-Jun-2024", "10:30:00", "01-Jun-2024", "10:30:01"},
      {1995, 7, 9, 8, 14, 59, "09-Jul-1995", "08:14:59", "09-Jul-1995", "08:15:00"},
  };
  for (const ClockCase& c : cases) {
    ht::HeadlessOptions options = program_.tree.Options();
    options.year = c.year;
    options.month = c.month;
    options.day = c.day;
    options.hour = c.hour;
    options.minute = c.minute;
    options.second = c.second;
    program_.RunWith(options);
    ASSERT_TRUE(program_.WaitForMainScreen());
    EXPECT_EQ(ScreenRow(1).substr(59, 11), c.dateBefore);
    EXPECT_EQ(ScreenRow(1).substr(71, 8), c.timeBefore);
    // 1000 ms of idling move the clock on by one second, so 23:59:59 becomes 00:00:00 and the date
    // changes with it. WaitIdle then lets the bar be redrawn before it is read.
    ht::Idle(1000);
    ASSERT_TRUE(ht::WaitIdle());
    EXPECT_EQ(ScreenRow(1).substr(59, 11), c.dateAfter) << c.dateBefore;
    EXPECT_EQ(ScreenRow(1).substr(71, 8), c.timeAfter) << c.dateBefore;
    Press("Alt-X");
    int code = -1;
    // Each case starts the program anew on the same fixture, so the previous run must have ended
    // before the next RunWith.
    ASSERT_TRUE(program_.Exit(&code));
  }
}

}  // namespace
}  // namespace kaltune
