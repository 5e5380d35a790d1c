// The editor's cursor: MoveField and MoveGroup over marked and unmarked
// fields, marking mode, and the editor loop handing keys to the
// dispatcher, with its redraw passes.
#include "kaltune/data/parameter_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kaltune/data/channel_list.h"
#include "kaltune/data/editor_modes.h"
#include "kaltune/data/field_table.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tests/editor_fixture.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/screen/windows.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;

void Unmark(const std::vector<int>& fields) {
  for (int field : fields) FlipMark(field);
}

class MoveTest : public testing::EditorTest {};

TEST_F(MoveTest, MoveFieldStopsOnMarkedFields) {
  struct Case {
    const char* what;
    std::vector<int> unmarked;
    bool marking;
    int start, delta, expected;
  } cases[] = {
      {"Down", {}, false, 4, +1, 5},
      {"Down over an unmarked field", {5}, false, 4, +1, 6},
      {"Down in marking mode", {5}, true, 4, +1, 5},
      {"Up", {}, false, 1, -1, 0},
      {"Up over several", {9, 8, 7}, false, 10, -1, 6},
      {"Up wraps", {}, false, 0, -1, 68},
      {"Down wraps", {}, false, 68, +1, 0},
      {"Down wraps over unmarked", {68, 0, 1}, false, 67, +1, 2},
      {"Down into the next group", {}, false, 18, +1, 19},
      {"Home", {}, false, 10, -300, 68},
      {"End", {}, false, 10, +300, 0},
      {"Home, last field unmarked", {68}, false, 10, -300, 67},
      {"Home, last three unmarked", {66, 67, 68}, false, 10, -300, 65},
      {"End, first field unmarked", {0}, false, 10, +300, 1},
      {"End, first two unmarked", {0, 1}, false, 30, +300, 2},
      {"Home in marking mode", {68}, true, 10, -300, 68},
      {"only the start marked", {}, false, 10, +1, 10},  // all but 10 unmarked below
  };
  for (const Case& c : cases) {
    FillMarks(true);
    if (std::string(c.what) == "only the start marked") {
      FillMarks(false);
      FlipMark(10);
    }
    Unmark(c.unmarked);
    markingMode = c.marking;
    editorState.currentField = c.start;
    MoveField(c.delta);
    EXPECT_EQ(editorState.currentField, c.expected) << c.what;
    EXPECT_EQ(editorState.currentGroup, GroupOf(c.expected)) << c.what;
    EXPECT_EQ(editorState.rememberedField[static_cast<size_t>(GroupOf(c.expected))], c.expected) << c.what;
    EXPECT_EQ(TopWindow(), mainWindows.group[GroupOf(c.expected)]) << c.what;
  }
}

// Without a single marked field there is nowhere to go: every movement,
// the jumps to the ends included, leaves the cursor where it is.
TEST_F(MoveTest, NothingMarkedLeavesTheCursorWhereItIs) {
  FillMarks(false);
  for (int delta : {+1, -1, +300, -300}) {
    editorState.currentField = 40;
    MoveField(delta);
    EXPECT_EQ(editorState.currentField, 40) << delta;
  }
  for (int delta : {+1, -1}) {
    editorState.currentField = 40;
    editorState.currentGroup = 2;
    MoveGroup(delta);
    EXPECT_EQ(editorState.currentField, 40) << delta;
    EXPECT_EQ(editorState.currentGroup, 2) << delta;
  }
  // The remembered field of group 0 is 0, one past the field -1 the search
  // starts from: it must end too.
  editorState.currentField = 62;
  editorState.currentGroup = 4;
  MoveGroup(+1);
  EXPECT_EQ(editorState.currentField, 62);
}

TEST_F(MoveTest, MoveGroupGoesToTheFieldLastVisited) {
  struct Case {
    const char* what;
    std::vector<int> unmarked;
    int startField, delta;
    int remembered0;
    int expected;
  } cases[] = {
      {"PgDn from group 4 wraps to group 0", {}, 62, +1, 7, 7},
      {"PgDn from group 4, first visit", {}, 62, +1, 0, 0},
      {"PgUp from group 0 wraps to group 4", {}, 7, -1, 7, 60},
      {"PgDn from group 0", {}, 7, +1, 7, 19},
      {"remembered field unmarked", {19, 20}, 3, +1, 3, 21},
      {"PgUp from group 2", {}, 40, -1, 0, 19},
  };
  for (const Case& c : cases) {
    FillMarks(true);
    Unmark(c.unmarked);
    editorState = EditorState{};
    editorState.currentField = c.startField;
    editorState.currentGroup = GroupOf(c.startField);
    editorState.rememberedField[0] = c.remembered0;
    MoveGroup(c.delta);
    EXPECT_EQ(editorState.currentField, c.expected) << c.what;
    EXPECT_EQ(TopWindow(), mainWindows.group[GroupOf(c.expected)]) << c.what;
  }
}

TEST_F(MoveTest, MarkingModeShowsItsHelpLineAndTheMarksChange) {
  SetMarkingMode(true);
  EXPECT_TRUE(markingMode);
  EXPECT_EQ(CurrentHelp(), kMarkingHelpLine);
  SetMarkingMode(false);
  EXPECT_FALSE(markingMode);
  EXPECT_EQ(CurrentHelp(), 80);

  editorState.currentField = 12;
  ToggleMark();
  EXPECT_FALSE(IsMarked(12));
  EXPECT_TRUE(IsMarked(11));
  ToggleMark();
  EXPECT_TRUE(IsMarked(12));

  SetAllMarks(false);
  for (int field = 0; field < kFieldCount; ++field) EXPECT_FALSE(IsMarked(field)) << field;
  EXPECT_TRUE(imageState.redrawAllFields) << "a redraw pass shows the new colours";
  SetAllMarks(true);
  for (int field = 0; field < kFieldCount; ++field) EXPECT_TRUE(IsMarked(field)) << field;
}

TEST_F(MoveTest, NewImageMarksEveryField) {
  FillMarks(false);
  NewImage();
  for (int field = 0; field < kFieldCount; ++field) EXPECT_TRUE(IsMarked(field)) << field;
}

// The dispatcher the shell gives the editor, cut down to what these tests
// need, and a record of the field each key ended.
std::vector<std::pair<int, uint8_t>> dispatched;

void TestDispatcher(uint8_t key) {
  dispatched.push_back({editorState.currentField, key});
  switch (key) {
    case kKeyEnter:
    case kKeyDown: MoveField(+1); break;
    case kKeyUp: MoveField(-1); break;
    case kKeyPgDn: MoveGroup(+1); break;
    case kKeyF4: SetAllMarks(true); break;
    case kKeyF5: SetAllMarks(false); break;
    case kKeyF6: ToggleMark(); break;
    case kKeyF7: ChannelList(); break;
    case kKeyF9: SetMarkingMode(!markingMode); break;
    case kKeyEsc: exitMode = kLeaveNow; break;
    default: break;
  }
}

class EditorLoopTest : public testing::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    dispatched.clear();
    fieldKeyDispatcher = TestDispatcher;
  }
};

using Dispatch = std::vector<std::pair<int, uint8_t>>;

TEST_F(EditorLoopTest, UpFromField1VisitsTheDateAndComesBack) {
  Script("{Up}{Esc}");
  ParameterEditor();
  EXPECT_EQ(dispatched, (Dispatch{{0, kKeyDown}, {1, kKeyUp}, {0, kKeyDown}, {1, kKeyEsc}}));
  EXPECT_TRUE(AllKeysTaken());
}

// With only the date marked, Down from it would come straight back to it:
// there it waits for a key instead, so the user can still mark fields or
// leave.
TEST_F(EditorLoopTest, TheDateAloneMarkedWaitsForAKey) {
  FillMarks(false);
  FlipMark(0);
  Script("{Down}{F9}{Down}{Esc}");
  ParameterEditor();
  // The typed Down leaves the cursor on the date; in marking mode the date
  // hands on Down by itself again.
  EXPECT_EQ(dispatched, (Dispatch{{0, kKeyDown}, {0, kKeyF9}, {0, kKeyDown}, {1, kKeyDown}, {2, kKeyEsc}}));
  EXPECT_TRUE(AllKeysTaken());
  SetMarkingMode(false);
}

TEST_F(EditorLoopTest, ARedrawPassResumesAtTheSameField) {
  // Field 2 is a choice, field 3 the start-up channel.
  Script("{Enter}{F4}{Esc}");
  ParameterEditor();
  EXPECT_EQ(dispatched, (Dispatch{{0, kKeyDown}, {1, kKeyEnter}, {2, kKeyF4}, {2, kKeyEsc}}));
  EXPECT_EQ(editorState.savedField, 2);
  EXPECT_TRUE(AllKeysTaken());
}

TEST_F(EditorLoopTest, MarksShowInTheFieldColours) {
  imageState.workHeader[4] = 9;  // field 5
  imageState.workHeader[13] = 8;  // field 12
  // Unmark all, mark field 5 again, then leave from there.
  Script("{F5}{F9}{Down}{Down}{Down}{Down}{F6}{F9}{Esc}");
  ParameterEditor();
  EXPECT_EQ(dispatched.back(), (std::pair<int, uint8_t>{5, kKeyEsc}));
  Display(mainWindows.group[0]);
  EXPECT_EQ(GroupAttr(0, 5, 25), setupAttr >> 8);
  EXPECT_EQ(GroupAttr(0, 12, 25), listAttr >> 8);
  EXPECT_EQ(GroupText(0, 12, 25, 5), "8 sec");
  EXPECT_EQ(CurrentHelp(), 80) << "marking mode's help line is gone";
}

TEST_F(EditorLoopTest, TheRedrawPassWritesTheSetAndChannelNumbersIntoTheTitles) {
  imageState.setShown = 7;
  imageState.channelShown = 12;
  Script("{Esc}");
  ParameterEditor();
  // Group 2's window stands at column 2, row 4, group 4's at column 43,
  // row 12; a title column counts from the title's first character.
  Display(mainWindows.group[2]);
  EXPECT_EQ(ht::ScreenRow(5).substr(2 + 2 + 31, 3), "  7");
  EXPECT_EQ(ht::ScreenRow(13).substr(43 + 2 + 30, 3), " 12");
  Display(mainWindows.group[3]);
  EXPECT_EQ(ht::ScreenRow(7).substr(4 + 2 + 31, 3), "  7");
}

}  // namespace
}  // namespace kaltune
