// The editor inside the whole program, headless: keys reach the fields
// and the shell's dispatcher, marking mode with F9 and F4 to F6, F4 for new
// data outside it, and F7 with the channel list over the editor.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kaltune/data/tests/editor_fixture.h"
#include "kaltune/tests/program_fixture.h"
#include "kaltune/tests/screen_golden.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;
using testing::Press;
using testing::Type;

class EditorProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.Begin();
    std::map<int, std::string> texts = testing::ProgramTexts();
    for (const auto& [number, text] : testing::EditorTexts().shortTexts) texts.insert({number, text});
    texts[91] = "Marking help";
    texts[92] = "List help";
    testing::WriteShortMessages(program_.tree.bin + "KALTUNE.MSG", texts);
    program_.Run();
    ASSERT_TRUE(program_.WaitForMainScreen()) << ht::ScreenDump();
  }
  void TearDown() override {
    Press("Alt-X");
    program_.End();
  }
  // A group 0 value (screen row 4 + field, column 27).
  static std::string Group0Value(int field, int width = 9) { return ht::ScreenRow(5 + field).substr(27, static_cast<size_t>(width)); }
  static uint8_t Group0Attr(int field) { return ht::AttrAt(5 + field, 28); }
  testing::ProgramTest program_;
};

TEST_F(EditorProgramTest, TypedValuesStayAndEnterMovesOn) {
  Type("42");
  Press("Enter");  // field 1 done; field 2 is a choice
  Press("Right");
  Press("Down");
  Type("9");  // field 3, the start-up channel
  Press("Up");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(Group0Value(1), "42       ");
  EXPECT_EQ(Group0Value(2), "Step 2   ");
  EXPECT_EQ(Group0Value(3), "9        ");
  Press("Right");  // back on field 2
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(Group0Value(2), "Step 3   ");
}

// Fields 2 and 4 are choices: the one being edited shows in fieldAttr.
TEST_F(EditorProgramTest, MarkingModeHidesFieldsFromTheCursor) {
  Press("F9");
  ASSERT_TRUE(ht::WaitForText("Marking help"));
  Press("F5");  // clear every mark; in marking mode the cursor goes on
  for (const char* key : {"Down", "F6", "Down", "Down", "F6", "F9"}) Press(key);  // mark 2 and 4
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_FALSE(ht::ScreenContains("Marking help"));
  EXPECT_EQ(Group0Attr(4), 0x20) << "on field 4";
  EXPECT_EQ(Group0Attr(2), 0x0A) << "marked";
  EXPECT_EQ(Group0Attr(3), 0x02) << "unmarked";
  EXPECT_EQ(Group0Attr(1), 0x02) << "unmarked";
  // Outside marking mode only fields 2 and 4 take the cursor; Home goes on
  // from the unmarked field 68 to the nearest marked one. End does not
  // leave a choice field.
  struct Step {
    const char* key;
    int field;
  } steps[] = {{"Down", 2}, {"Down", 4}, {"Up", 2}, {"Home", 4}, {"End", 4}, {"Up", 2}};
  for (const Step& step : steps) {
    Press(step.key);
    ASSERT_TRUE(ht::WaitIdle());
    EXPECT_EQ(Group0Attr(step.field), 0x20) << step.key << " to " << step.field;
    EXPECT_EQ(Group0Attr(6 - step.field), 0x0A) << step.key;
  }
}

TEST_F(EditorProgramTest, F4OutsideMarkingModeStartsNewData) {
  Type("77");
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(Group0Value(1), "77       ");
  Press("F4");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(Group0Value(1), "0        ");
}

TEST_F(EditorProgramTest, TheChannelListOpensOverTheEditorAndCopiesAChannel) {
  Press("F7");
  ASSERT_TRUE(ht::WaitForText("List help"));
  Press("Ins");
  Press("Down");  // the editor shows channel 2 in the title of group 4
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(ht::ScreenRow(13).substr(43 + 2 + 30, 3), "  2");
  EXPECT_EQ(ht::ScreenRow(14).substr(2, 3), " 2 ") << ht::ScreenDump();
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_FALSE(ht::ScreenContains("List help"));
  EXPECT_EQ(ht::ScreenRow(13).substr(43 + 2 + 30, 3), "  2");
}

// The program with the build's message file, so the screens are the user's.
class EditorGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.Begin();
    ASSERT_TRUE(testing::CopyBuiltMessages(program_.tree.bin + "KALTUNE.MSG"));
    program_.Run();
    ASSERT_TRUE(ht::WaitForText("V2.08"));
    ASSERT_TRUE(ht::WaitIdle());
  }
  void TearDown() override { program_.End(); }
  testing::ProgramTest program_;
};

// The keys of the terminal test, run headless with the build's message
// file: video memory must be the very screen the terminal showed (the
// same checked-in file; the clock cells masked in both).
TEST_F(EditorGoldenTest, TheTerminalShowsWhatVideoMemoryHolds) {
  for (const char* step : {"\"4711", "Enter", "Right", "Enter", "\"7", "Enter", "Enter", "\"90", "Enter", "PgDn",
                           "\"250", "Enter", "PgDn", "\"37", "Enter", "PgDn", "\"12", "Enter"}) {
    if (step[0] == '"') Type(step + 1);
    else Press(step);
  }
  ASSERT_TRUE(ht::WaitIdle());
  std::string screen = testing::GoldenOfScreen(true);
  EXPECT_TRUE(testing::MatchesGolden("editor_terminal.screen", screen)) << screen;
  Press("Alt-X");
}

// The list's help page says what Esc does: like Enter, it leaves the list
// on the channel under the bar, which the editor already shows.
TEST_F(EditorGoldenTest, EscInTheListDoesWhatItsHelpPageSays) {
  for (const char* key : {"F7", "Ins", "Down", "F1"}) Press(key);
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_TRUE(ht::ScreenContains("leave the list on that channel")) << ht::ScreenDump();
  Press("Esc");  // closes the help
  Press("Esc");  // leaves the list
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_FALSE(ht::ScreenContains("Renumber")) << "the list's help line is gone";
  EXPECT_EQ(ht::ScreenRow(13).substr(43 + 2 + 30, 3), "  2") << ht::ScreenDump();
  Press("Alt-X");
}

// The cells the layout puts on a window's last text column and right
// margin show their whole text: slot 1 of the channel list ends in the
// margin, and so does the unit beside a number being edited in groups 1
// to 3 (and the entry's last cell in group 4). The shipped texts, so the
// screens are the user's.
TEST_F(EditorGoldenTest, CellsInTheMarginShowTheirWholeText) {
  auto steps = [](std::initializer_list<const char*> keys) {
    for (const char* step : keys) {
      if (step[0] == '"') Type(step + 1);
      else Press(step);
    }
    return ht::WaitIdle();
  };
  auto matches = [](const char* name) {
    std::string screen = testing::GoldenOfScreen(true);
    return testing::MatchesGolden(name, screen) << screen;
  };
  // Group 4, field 60: both slots get 156.00625 (slot 1 was empty); on
  // field 61 the entry's cells run to the margin.
  ASSERT_TRUE(steps({"PgUp", "\"156.00625", "Enter"}));
  EXPECT_TRUE(matches("edit_group4.screen"));
  ASSERT_TRUE(steps({"F7"}));
  EXPECT_NE(ht::ScreenRow(13).find("156.00625\xBA"), std::string::npos) << ht::ScreenDump();
  EXPECT_TRUE(matches("channel_list.screen"));
  // Group 0 field 5 (sec), group 1 field 28 (sec), group 2 field 37 (ms),
  // group 3 field 59 (ms, reached from group 4 with Up).
  ASSERT_TRUE(steps({"Esc", "PgDn", "Down", "Down", "Down", "Down"}));
  EXPECT_TRUE(matches("edit_group0.screen"));
  ASSERT_TRUE(steps({"PgDn", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"}));
  EXPECT_TRUE(matches("edit_group1.screen"));
  ASSERT_TRUE(steps({"PgDn"}));
  EXPECT_TRUE(matches("edit_group2.screen"));
  ASSERT_TRUE(steps({"PgDn", "PgDn", "Up"}));
  EXPECT_TRUE(matches("edit_group3.screen"));
  Press("Alt-X");
}

}  // namespace
}  // namespace kaltune
