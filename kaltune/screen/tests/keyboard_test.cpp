#include "kaltune/screen/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kaltune/screen/tests/screen_fixture.h"
#include "kaltune/screen/windows.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "pc/bios_keyboard.h"
#include "pc/machine.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

using pc::testing::PushKey;
using pc::testing::PushText;
using pc::testing::ScreenRow;

using testing::Trim;

// Help line (screen row 25) as text, character 0 shown as a blank.
std::string HelpLineText() {
  std::string row = ScreenRow(25);
  for (char& c : row)
    if (c == 0) c = ' ';
  return Trim(row);
}

class KeyboardTest : public testing::ScreenKitTest {};

TEST_F(KeyboardTest, KeyCodesAreCharactersOrExtendedScanCodes) {
  const std::pair<const char*, uint8_t> named[] = {
      {"Enter", 13},  {"Esc", 27},    {"Backspace", 8}, {"F2", 188},    {"F10", 196},
      {"Home", 199},  {"Up", 200},    {"PgUp", 201},    {"Left", 203},  {"Right", 205},
      {"End", 207},   {"Down", 208},  {"PgDn", 209},    {"Alt-W", 145}, {"Alt-X", 173},
  };
  for (const auto& [name, code] : named) {
    PushKey(name);
    EXPECT_EQ(GetKey(), code) << name;
  }
  PushText("a ~");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), ' ');
  EXPECT_EQ(GetKey(), '~');
  EXPECT_FALSE(pc::testing::KeysExhausted());
}

// Extended keys with scan codes of 128 and above have no one-byte code;
// taken modulo 256 they would arrive as Enter, Esc, Tab, Space or letters.
TEST_F(KeyboardTest, ExtendedKeysBeyondOneByteAreDropped) {
  const uint16_t keys[] = {
      pc::BiosKey(0x8D, 0),  // Ctrl-Up: 128 + 8Dh wraps to Enter
      pc::BiosKey(0x9B, 0),  // Alt-Left: to Esc
      pc::BiosKey(0x89, 0),  // Shift-F11 (some terminals): to Tab
      pc::BiosKey(0xA0, 0),  // Alt-Down: to Space
      pc::BiosKey(0x88, 0),  // Shift-F12: to Backspace
      pc::BiosKey(0x85, 0),  // F11
  };
  for (uint16_t key : keys) ASSERT_TRUE(pc::BiosStuffKey(key));
  PushText("x");
  escPressed = false;
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_FALSE(escPressed);
  EXPECT_EQ(CurrentHelp(), 80) << "no Tab reached the help line";
  // The highest scan code that still fits is an ordinary extended key.
  ASSERT_TRUE(pc::BiosStuffKey(pc::BiosKey(0x7F, 0)));
  EXPECT_EQ(GetKey(), 255);
}

TEST_F(KeyboardTest, TabCyclesTheHelpLineAndIsNotPassedOn) {
  EXPECT_EQ(HelpLineText(), "Base help one");
  PushKey("Tab");
  PushText("x");
  EXPECT_EQ(GetKey(), 'x');
  EXPECT_EQ(HelpLineText(), "Base help two");
  PushKey("Tab");
  PushKey("Tab");
  PushText("y");
  EXPECT_EQ(GetKey(), 'y');
  EXPECT_EQ(HelpLineText(), "Base help two");
  EXPECT_EQ(CurrentHelp(), 81);
}

TEST_F(KeyboardTest, EscIsPassedOnAndSetsTheFlag) {
  PushText("a");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_FALSE(escPressed);
  PushKey("Esc");
  EXPECT_EQ(GetKey(), kKeyEsc);
  EXPECT_TRUE(escPressed);
  EXPECT_FALSE(pc::testing::KeysExhausted());
}

// The help window's text area as shown: 46 columns, 9 rows.
std::vector<std::string> HelpRows() {
  std::vector<std::string> rows;
  for (int row = 0; row < 9; ++row) rows.push_back(ScreenRow(kHelpWindowY + 3 + row).substr(kHelpWindowX + 2, 46));
  return rows;
}

class LongTextTest : public KeyboardTest {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    Display(HelpWindow());
    WinWrite(HelpWindow(), std::string(46 * 9, '#'));  // what an earlier text left
  }
};

TEST_F(LongTextTest, WordsBreakOnlyAtBlanks) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "w" + std::to_string(i * 7) + " ";
  RenderLongText(text);
  std::string joined;
  for (const std::string& row : HelpRows()) {
    std::string line = Trim(row);
    if (line.empty()) continue;
    EXPECT_NE(line.front(), ' ');
    joined += line + " ";
  }
  EXPECT_EQ(joined, text);  // no word split, none lost
}

TEST_F(LongTextTest, RowsTakeTheWordsBeforeTheLastBlankThatFits) {
  // Words of 9 letters: a row ends at the blank after the fourth word, since
  // the fifth would reach past column 46.
  std::string text;
  for (int i = 0; i < 20; ++i) text += std::string(9, static_cast<char>('a' + i)) + " ";
  RenderLongText(text);
  std::vector<std::string> rows = HelpRows();
  for (int row = 0; row < 5; ++row) {
    std::string want;
    for (int word = 0; word < 4; ++word)
      want += (word ? " " : "") + std::string(9, static_cast<char>('a' + row * 4 + word));
    EXPECT_EQ(Trim(rows[row]), want) << row;
  }
  EXPECT_EQ(Trim(rows[5]), "");
}

TEST_F(LongTextTest, LongWordIsCutAtTheRowWidth) {
  RenderLongText(std::string(50, 'W') + " tail");
  std::vector<std::string> rows = HelpRows();
  EXPECT_EQ(rows[0], std::string(46, 'W'));
  EXPECT_EQ(Trim(rows[1]), "WWWW tail");
  for (int row = 2; row < 9; ++row) EXPECT_EQ(Trim(rows[row]), "") << row;
}

TEST_F(LongTextTest, OnlyNineRowsShow) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += std::string(40, static_cast<char>('a' + i)) + " ";
  RenderLongText(text);
  std::vector<std::string> rows = HelpRows();
  for (int row = 0; row < 9; ++row) EXPECT_EQ(Trim(rows[row]), std::string(40, static_cast<char>('a' + row)));
  EXPECT_EQ(Trim(ScreenRow(kHelpWindowY + 12).substr(kHelpWindowX + 2, 46)), std::string(46, '\xCD'));
}

TEST_F(LongTextTest, BlanksAtRowStartsAreDroppedAndCodesShownAsGlyphs) {
  RenderLongText(std::string(46, 'x') + "   y\r\nz");
  std::vector<std::string> rows = HelpRows();
  EXPECT_EQ(rows[0], std::string(46, 'x'));
  EXPECT_EQ(Trim(rows[1]), "y\r\nz");
}

TEST_F(LongTextTest, EmptyTextBlanksTheWindow) {
  RenderLongText("");
  for (const std::string& row : HelpRows()) EXPECT_EQ(Trim(row), "");
}

// F1 needs the program on its own thread: the help window waits for Esc.
std::vector<uint8_t> gKeysSeen;
bool gEscAfterHelp = true;

int HelpProgram(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 1;
  testing::StartScreenKit(testing::ScreenKitTexts());
  ReplaceHelp(80, 81);
  Window* field = nullptr;
  CreateWindow(0, 2, 80, 20, &field, "Field");
  Display(field);
  WinWrite(field, "\x1b=\x22\x22value under the help");
  SetHelpTopic(200);
  CursorOn();
  gKeysSeen.clear();
  for (;;) {
    uint8_t key = GetKey();
    if (key == 'q') break;
    gKeysSeen.push_back(key);
  }
  gEscAfterHelp = escPressed;
  CloseMessages();
  pc::StopMachine();
  return 0;
}

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { dir.Enter(); }
  void TearDown() override { dir.Leave(); }
  testing::TempDir dir;
};

TEST_F(HelpWindowTest, F1ShowsTheTopicUntilEscAndRestoresEverything) {
  pc::testing::RunProgram(HelpProgram);
  ASSERT_TRUE(pc::testing::WaitForText("value under the help"));
  std::string before = pc::testing::ScreenText();
  EXPECT_TRUE(pc::testing::CursorVisible());

  PushKey("F1");
  ASSERT_TRUE(pc::testing::WaitForText("First help row"));
  EXPECT_EQ(ScreenRow(kHelpWindowY + 1).substr(kHelpWindowX, 8), "\xC9 Help  ");
  EXPECT_EQ(Trim(HelpRows()[0]), "First help row and word0 word1 word2 word3");
  EXPECT_EQ(HelpLineText(), "Esc closes the help");
  EXPECT_FALSE(pc::testing::CursorVisible());

  // Other keys, F1 and Tab included, change nothing while the help shows.
  std::string helpScreen = pc::testing::ScreenText();
  PushText("x");
  PushKey("F1");
  PushKey("Enter");
  PushKey("Tab");
  ASSERT_TRUE(pc::testing::WaitIdle());
  EXPECT_EQ(pc::testing::ScreenText(), helpScreen);

  PushKey("Esc");
  ASSERT_TRUE(pc::testing::WaitIdle());
  EXPECT_EQ(pc::testing::ScreenText(), before);
  EXPECT_EQ(HelpLineText(), "Base help one");
  EXPECT_TRUE(pc::testing::CursorVisible());

  PushText("kq");
  int exitCode = -1;
  ASSERT_TRUE(pc::testing::WaitExit(&exitCode));
  EXPECT_EQ(gKeysSeen, std::vector<uint8_t>{'k'});
  EXPECT_FALSE(gEscAfterHelp);  // the Esc that closed the help is not the field's
}

}  // namespace
}  // namespace kaltune
