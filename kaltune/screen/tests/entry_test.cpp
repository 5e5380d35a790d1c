/*
 * Drives both entry functions with keys queued in advance on a headless machine, then checks the
 * returned value, lastKey, the screen and the cursor. Two tables hold the key sequences, and
 * single tests cover drawing, a stale Esc and the mode that does not edit. The last test runs a
 * small program beside the test, because the highlighted item has to be seen while the entry is
 * still waiting for a key.
 */
#include "kaltune/screen/entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/tests/screen_fixture.h"
#include "kaltune/screen/windows.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "pc/machine.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

using pc::testing::AttrAt;
using pc::testing::PushKey;
using pc::testing::PushText;
using pc::testing::ScreenRow;

// Pushes a script: single characters, or key names in braces ("{Enter}").
void PushScript(const std::string& script) {
  // For "5{Enter}" the 5 goes in as text; the brace at 1 and its partner at 7 then give a name of
  // 5 characters, Enter. A script needs a closing brace for each opening one.
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '{') {
      size_t end = script.find('}', i);
      PushKey(std::string_view(script).substr(i + 1, end - i - 1));
      // Stops on the closing brace, which the loop's own increment then passes.
      i = end;
    } else {
      PushText(script.substr(i, 1));
    }
  }
}

// The field window: 40 x 8 at (10, 5); text row r is screen row r + 8
// (1-based), text column c screen column c + 13.
constexpr int kFieldRow0 = 8, kFieldCol0 = 13;

// Gives each test a fresh machine and one displayed window. The editing flag is not reset here, so
// choice tests set it themselves.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Enter();
    pc::testing::StartHeadless();
    // The kit draws on the headless machine and the field window needs the kit, so this order must
    // stay.
    testing::StartScreenKit(testing::ScreenKitTexts());
    ReplaceHelp(80, 81);
    CreateWindow(10, 5, 40, 8, &field, "Field");
    Display(field);
    // The cursor starts off, so that a test can tell whether LineInput put back the state it
    // found.
    CursorOff();
    // These globals outlive a test; an Esc left from the case before would make the next entry
    // discard its text.
    escPressed = false;
    lastKey = 0;
  }
  void TearDown() override {
    CloseMessages();
    pc::testing::StopHeadless();
    dir.Leave();
  }
  testing::TempDir dir;
  Window* field = nullptr;
};

// One entry: the text offered, the keys pressed, and the text and ending key expected afterwards.
struct LineCase {
  const char* name;
  std::string offered;
  std::string allowed;  // empty: characters 32 to 128, as text fields allow
  int width;
  std::string keys;
  std::string result;
  uint8_t lastKey;
};

// At width 3, the keys 12345 leave 123: the 1 starts the text, 2 and 3 are appended, and 4 and 5
// find it full. The literal is split between \x80 and d because d is a hex digit and would
// otherwise be read as part of the escape.
const LineCase kLineCases[] = {
    {"FirstKeyReplacesTheText", "120", "0123456789", 5, "5{Enter}", "5", kKeyEnter},
    {"BackspaceFirstShortens", "120", "0123456789", 5, "{Backspace}{Enter}", "12", kKeyEnter},
    {"AfterBackspaceKeysAppend", "120", "0123456789", 5, "{Backspace}7{Enter}", "127", kKeyEnter},
    {"LaterKeysAppendUpToTheWidth", "", "0123456789", 3, "12345{Enter}", "123", kKeyEnter},
    {"RefusedKeyIsIgnoredButEndsTheFirstKeyRule", "12", "0123456789", 5, "x3{Enter}", "123", kKeyEnter},
    {"BackspaceOnEmptyText", "", "0123456789", 5, "{Backspace}{Backspace}4{Enter}", "4", kKeyEnter},
    {"LowerCaseIsTakenAsUpperWithoutA", "", "ABC", 5, "bc{Enter}", "BC", kKeyEnter},
    {"UpperCasedKeyStillRefusedWhenNotAllowed", "", "ABC", 5, "bd{Enter}", "B", kKeyEnter},
    {"LowerCaseKeptWhenAIsAllowed", "", "", 5, "bC{Enter}", "bC", kKeyEnter},
    {"EscKeepsTheText", "120", "0123456789", 5, "5{Esc}", "120", kKeyEsc},
    {"UpEndsWithTheTypedText", "120", "0123456789", 5, "9{Up}", "9", kKeyUp},
    {"DownEnds", "1", "0123456789", 5, "{Down}", "1", kKeyDown},
    {"PgUpEnds", "1", "0123456789", 5, "2{PgUp}", "2", kKeyPgUp},
    {"PgDnEnds", "1", "0123456789", 5, "2{PgDn}", "2", kKeyPgDn},
    {"FunctionKeyEnds", "1", "0123456789", 5, "3{F5}", "3", kKeyF5},
    {"Code128IsACharacterWhereAllowed", "abc", "", 5, "\x80" "d{Enter}", "\x80" "d", kKeyEnter},
    {"Code128LaterIsAppended", "", "", 5, "x\x80" "y{Up}", "x\x80" "y", kKeyUp},
    {"Code128EndsAFieldThatDoesNotAllowIt", "12", "0123456789", 5, "\x80", "12", kKeyExtended},
    {"TabIsNotSeenByTheField", "1", "0123456789", 5, "{Tab}2{Enter}", "2", kKeyEnter},
};

class LineInputTest : public EntryTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineInputTest, Keys) {
  const LineCase& c = GetParam();
  // The default range contains a, so these cases keep lower case; the digit and ABC sets fold it.
  CharSet allowed = c.allowed.empty() ? CharRange(32, 128) : CharsOf(c.allowed);
  std::string text = c.offered;
  PushScript(c.keys);
  LineInput(2, 1, c.width, allowed, &text);
  EXPECT_EQ(text, c.result);
  EXPECT_EQ(lastKey, c.lastKey);
  // SetUp cleared the flag, so it may be set here just when Esc was the ending key.
  EXPECT_EQ(escPressed, c.lastKey == kKeyEsc);
  EXPECT_FALSE(pc::testing::KeysExhausted());
  EXPECT_FALSE(CursorIsOn());  // restored
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LineInputTest, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST_F(EntryTest, LineInputDrawsWidthPlusOneAndPutsTheCursorBehind) {
  // The filler shows how far the field is drawn: from column 2, width 4 plus 1 covers columns 2 to
  // 6 and leaves the marks on both sides.
  PutText(0, 1, 20, "####################");
  std::string text = "ab";
  PushScript("c");
  PushKey("Enter");
  LineInput(2, 1, 4, CharRange(32, 128), &text);
  // Last drawn before Enter: "c" in 5 columns; the cursor behind it.
  EXPECT_EQ(ScreenRow(kFieldRow0 + 1).substr(kFieldCol0 - 1, 10), "##c    ###");
  EXPECT_EQ(pc::testing::CursorRow(), kFieldRow0 + 1);
  // The field starts at text column 2 and holds one character, so the cursor is at text column 3,
  // screen column 16.
  EXPECT_EQ(pc::testing::CursorCol(), kFieldCol0 + 3);
}

TEST_F(EntryTest, LineInputWithEscSetBeforeKeepsTheText) {
  // escPressed is the caller's to clear: a stale Esc discards the entry.
  escPressed = true;
  std::string text = "old";
  PushScript("new{Enter}");
  LineInput(0, 0, 5, CharRange(32, 128), &text);
  EXPECT_EQ(text, "old");
  // The ending key is reported as usual, so lastKey alone does not tell a caller whether the text
  // was taken.
  EXPECT_EQ(lastKey, kKeyEnter);
}

// Each item repeats its own letter, so the four characters on the screen identify the index.
const std::string kList = "AAAABBBBCCCC";  // 3 items of width 4

// start and result are item numbers counted from 0.
struct ChoiceCase {
  const char* name;
  int start;
  std::string keys;
  int result;
  uint8_t lastKey;
};

// Two spaces step 0 to 1 to 2. Alt-X has code 173 and leaves because it lies within 128 to 201;
// End is 207, neither an exit key nor a step.
const ChoiceCase kChoiceCases[] = {
    {"RightFromTheLastWraps", 2, "{Right}{Enter}", 0, kKeyEnter},
    {"LeftFromTheFirstWraps", 0, "{Left}{Enter}", 2, kKeyEnter},
    {"SpaceSteps", 0, "  {Enter}", 2, kKeyEnter},
    {"EscKeepsTheIndex", 1, "{Right}{Esc}", 1, kKeyEsc},
    {"EndDoesNotLeave", 0, "{End}{Right}{Enter}", 1, kKeyEnter},
    {"OtherKeysAreIgnored", 0, "x{Enter}", 0, kKeyEnter},
    {"UpLeavesWithTheChoice", 0, "{Right}{Up}", 1, kKeyUp},
    {"DownLeaves", 0, "{Left}{Down}", 2, kKeyDown},
    {"PgDnLeaves", 1, "{PgDn}", 1, kKeyPgDn},
    {"FunctionKeyLeaves", 1, "{Left}{F6}", 0, kKeyF6},
    {"AltXLeaves", 1, "{Alt-X}", 1, kKeyAltX},
};

class ChoiceInputTest : public EntryTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceInputTest, Keys) {
  const ChoiceCase& c = GetParam();
  editing = true;
  int index = c.start;
  PushScript(c.keys);
  ChoiceInput(3, 2, 4, kList, ChoiceExitKeys(), &index);
  EXPECT_EQ(index, c.result);
  EXPECT_EQ(lastKey, c.lastKey);
  EXPECT_FALSE(pc::testing::KeysExhausted());
  // The item left on the screen is the one chosen, in the window's attribute.
  std::string shown = ScreenRow(kFieldRow0 + 2).substr(kFieldCol0 + 2, 4);
  EXPECT_EQ(shown, kList.substr(static_cast<size_t>(c.result) * 4, 4));
  // The window keeps its screen attribute in the high byte. A match shows that the item was
  // redrawn after the highlight.
  EXPECT_EQ(AttrAt(kFieldRow0 + 2, kFieldCol0 + 3), field->attribute >> 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChoiceInputTest, ::testing::ValuesIn(kChoiceCases),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST_F(EntryTest, ChoiceInputNotEditingOnlyDraws) {
  editing = false;
  // An arbitrary mark that would be lost if the call stored an ending key.
  lastKey = 77;
  int index = 1;
  PushText("z");
  ChoiceInput(0, 0, 4, kList, ChoiceExitKeys(), &index);
  EXPECT_EQ(ScreenRow(kFieldRow0).substr(kFieldCol0 - 1, 4), "BBBB");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(lastKey, 77);
  EXPECT_EQ(GetKey(), 'z');  // no key was read
}

TEST_F(EntryTest, ChoiceInputOnAnEscKeptIndexShowsTheOldItem) {
  editing = true;
  int index = 0;
  // The working index reaches 2 before Esc, so both the caller's index and the drawing have to
  // return to item 0.
  PushScript("{Right}{Right}{Esc}");
  ChoiceInput(0, 0, 4, kList, ChoiceExitKeys(), &index);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(lastKey, kKeyEsc);
  EXPECT_EQ(ScreenRow(kFieldRow0).substr(kFieldCol0 - 1, 4), "AAAA");
}

TEST_F(EntryTest, LineInputOnEscShowsTheKeptText) {
  std::string text = "120";
  PushScript("45{Esc}");
  LineInput(0, 0, 5, CharsOf("0123456789"), &text);
  EXPECT_EQ(text, "120");
  // The field had shown 45; the kept text is redrawn over width plus 1, six columns, so nothing
  // typed remains.
  EXPECT_EQ(ScreenRow(kFieldRow0).substr(kFieldCol0 - 1, 6), "120   ");
}

// While a choice waits, the item shows in fieldAttr: program on its own thread.
int ChoiceProgram(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 1;
  testing::StartScreenKit(testing::ScreenKitTexts());
  Window* w = nullptr;
  CreateWindow(10, 5, 40, 8, &w, "Field");
  Display(w);
  editing = true;
  int index = 0;
  ChoiceInput(0, 0, 4, kList, ChoiceExitKeys(), &index);
  CloseMessages();
  pc::StopMachine();
  // The chosen index leaves as the exit code, where the test can read it.
  return index;
}

TEST(ChoiceWaitTest, ItemBeingChosenShowsInFieldAttr) {
  testing::TempDir dir;
  dir.Enter();
  pc::testing::RunProgram(ChoiceProgram);
  // Waiting for the item's text makes sure the program has drawn before the attributes are
  // examined.
  ASSERT_TRUE(pc::testing::WaitForText("AAAA"));
  EXPECT_EQ(AttrAt(kFieldRow0, kFieldCol0), 0x20);
  EXPECT_EQ(AttrAt(kFieldRow0, kFieldCol0 + 3), 0x20);
  EXPECT_EQ(AttrAt(kFieldRow0, kFieldCol0 + 4), 0x07);  // past the item: untouched
  PushKey("Right");
  ASSERT_TRUE(pc::testing::WaitForText("BBBB"));
  EXPECT_EQ(AttrAt(kFieldRow0, kFieldCol0 + 3), 0x20);
  PushKey("Enter");
  int exitCode = -1;
  ASSERT_TRUE(pc::testing::WaitExit(&exitCode));
  // One Right from item 0 chooses item 1.
  EXPECT_EQ(exitCode, 1);
  // After Enter the item is drawn again in the window's own attribute.
  EXPECT_EQ(AttrAt(kFieldRow0, kFieldCol0), 0x0A);
  dir.Leave();
}

}  // namespace
}  // namespace kaltune
