// Each field kind's entry rules: what a typed text stores, what the field
// then shows, and which bits of the byte stay as they were.
#include "kaltune/data/field_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kaltune/data/field_table.h"
#include "kaltune/data/field_text.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tests/editor_fixture.h"
#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/screen/windows.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;

// Types into single fields through RunField and compares the stored bytes, the text shown and the
// key that ended the entry. Edit brings the field's window to the front and runs the field; Shown
// reads its value column back from the screen. The table-driven cases write the working bytes
// first, including bits outside the field, so that a routine that disturbs its neighbours is
// noticed. Redraw passes run with editing off and must read no key. The last tests check the text
// conversions directly, without a screen.
struct EntryCase {
  const char* what;
  // Index into fieldTable, which also decides the window and row.
  int field;
  std::vector<uint8_t> before;  // the field's bytes from its first byte on
  const char* keys;
  // Its length sets how many bytes are compared.
  std::vector<uint8_t> after;
  const char* shown;  // the value column afterwards, trailing blanks cut
  // The key that ended the entry, left in the global of the same name.
  uint8_t lastKey;
};

class FieldEntryTest : public testing::EditorTest {
 protected:
  // The field's window in front in the field's colour, as the editor
  // leaves it before running the field.
  void Edit(int field) {
    // Displaying the window makes it the top one, and that is the window the next line colours.
    Display(mainWindows.group[GroupOf(field)]);
    TopWindow()->attribute = setupAttr;
    editing = true;
    escPressed = false;  // as the editor clears it before each field
    RunField(field);
  }
  std::string Shown(int field, int width = 9) {
    int group = GroupOf(field);
    // The value column differs from group to group, so it comes from the group's own entry. The
    // text is read from the screen, not from the window's cells.
    return testing::Trim(GroupText(group, RowOf(field), fieldGroups[static_cast<size_t>(group)].valueColumn, width));
  }
};

TEST_F(FieldEntryTest, EachKindStoresWhatTheRulesSay) {
  // Numbers are divided by the field's scale, rounded and limited to its bits: 19 / 2.5 = 7.6
  // stores 8 and shows 20 ms. In field 19 a step is 50 ms, so 800 gives 16, limited to 15, and the
  // high nibble becomes F while the low 5 stays. Words are stored low byte first, 1234 as D2 04.
  // Codes have five digits, the unused ones filled with F, and the sixth nibble is kept. Choices
  // wrap at both ends.
  const EntryCase cases[] = {
      {"scale 1, above 255", 5, {0}, "300{Enter}", {255}, "255 sec", kKeyEnter},
      {"scale 2.5 rounds", 18, {0}, "19{Enter}", {8}, "20 ms", kKeyEnter},
      {"scale 2.5 shows rounded", 18, {3}, "{Enter}", {3}, "8 ms", kKeyEnter},
      {"first digit replaces", 5, {120}, "5{Down}", {5}, "5 sec", kKeyDown},
      {"Backspace first shortens", 5, {120}, "{Backspace}{Enter}", {12}, "12 sec", kKeyEnter},
      {"Esc keeps", 5, {120}, "7{Esc}", {120}, "120 sec", kKeyEsc},
      {"empty is 0", 12, {9}, "{Backspace}{Up}", {0}, "0 sec", kKeyUp},
      {"letters ignored", 12, {9}, "4x2{Enter}", {42}, "42 sec", kKeyEnter},
      {"no unit", 31, {0}, "42{Enter}", {42}, "42", kKeyEnter},
      {"step 2 clamped to the mask", 13, {0xE0}, "70{Enter}", {0xFF}, "62 sec", kKeyEnter},
      {"step 2 rounds", 13, {0xE0}, "7{Enter}", {0xE4}, "8 sec", kKeyEnter},
      {"high nibble clamped", 19, {0x05}, "800{Enter}", {0xF5}, "750 ms", kKeyEnter},
      {"high nibble", 19, {0x05}, "150{Enter}", {0x35}, "150 ms", kKeyEnter},
      {"five high bits", 59, {0x07}, "100{Enter}", {0x17}, "100 ms", kKeyEnter},
      {"five high bits clamped", 59, {0x07}, "9999{Enter}", {0xFF}, "1550 ms", kKeyEnter},
      {"low nibble of a set byte", 40, {0xA0}, "300{Enter}", {0xAF}, "300 ms", kKeyEnter},
      {"high nibble of a set byte", 44, {0x0A}, "20{Enter}", {0x1A}, "20 ms", kKeyEnter},
      {"word", 1, {0, 0}, "1234{Enter}", {0xD2, 0x04}, "1234", kKeyEnter},
      {"negative word shown", 1, {0xFB, 0xFF}, "{Enter}", {0xFB, 0xFF}, "-5", kKeyEnter},
      {"code digits", 45, {0x00, 0x00, 0x05}, "12{Enter}", {0x12, 0xFF, 0xF5}, "12---", kKeyEnter},
      {"code in full", 62, {0, 0, 0x0A}, "9AE-F{Enter}", {0x9A, 0xEF, 0xFA}, "9AE--", kKeyEnter},
      {"code OFF", 46, {0x12, 0x34, 0x56}, "OFF{Enter}", {0xFF, 0x34, 0x56}, "OFF", kKeyEnter},
      {"code emptied", 47, {0x12, 0x34, 0x56}, "{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Enter}",
       {0xFF, 0x34, 0x56}, "OFF", kKeyEnter},
      {"code first digit F is off", 63, {0x12, 0x34, 0x56}, "F1{Enter}", {0xF1, 0xFF, 0xF6}, "OFF", kKeyEnter},
      {"code Esc", 64, {0x12, 0x34, 0x56}, "9{Esc}", {0x12, 0x34, 0x56}, "12345", kKeyEsc},
      {"label one digit", 68, {0x12}, "7{Enter}", {0x7F}, "7", kKeyEnter},
      {"label digits", 68, {0x12}, "A-{Enter}", {0xAE}, "A-", kKeyEnter},
      {"label lower case", 68, {0x12}, "d3{Enter}", {0xD3}, "D3", kKeyEnter},
      {"label emptied", 68, {0x12}, "{Backspace}{Backspace}{Enter}", {0xFF}, "", kKeyEnter},
      {"choice Right", 4, {0x00}, "{Right}{Enter}", {0x08}, "On", kKeyEnter},
      {"choice of two wraps", 4, {0x08}, "{Right}{Enter}", {0x00}, "Off", kKeyEnter},
      {"choice Space", 8, {0x0F}, " {Enter}", {0x4F}, "On", kKeyEnter},
      {"choice Left wraps", 2, {0x01}, "{Left}{Down}", {0xC1}, "Step 3", kKeyDown},
      {"choice Esc", 2, {0x41}, "{Right}{Esc}", {0x41}, "Step 2", kKeyEsc},
      {"choice End stays", 67, {0x05}, "{Right}{End}{Right}{PgDn}", {0x07}, "Prio 2", kKeyPgDn},
      {"choice of eight", 58, {0xF8}, "{Left}{Enter}", {0xFF}, "Tone 8", kKeyEnter},
  };
  for (const EntryCase& c : cases) {
    const FieldSpec& field = fieldTable[static_cast<size_t>(c.field)];
    // Points into the working copy that RunField changes, so the same pointer serves to prepare
    // the bytes and to read the result.
    uint8_t* bytes = FieldBytes(field);
    for (size_t i = 0; i < c.before.size(); ++i) bytes[i] = c.before[i];
    Script(c.keys);
    Edit(c.field);
    std::vector<uint8_t> after(bytes, bytes + c.after.size());
    EXPECT_EQ(after, c.after) << c.what;
    EXPECT_EQ(Shown(c.field), c.shown) << c.what;
    EXPECT_EQ(lastKey, c.lastKey) << c.what;
    // Checked in each round, because a key left over would be read by the next case.
    EXPECT_TRUE(AllKeysTaken()) << c.what;
  }
}

// The byte holds the number less one, so 12 is stored as 11 and 256 as 255; 0 and 257 are out of
// range and become channel 1. Text that is not a whole number, even "1A" or nothing, means Save:
// the byte is set to 1 and the lowest flag bit goes on.
TEST_F(FieldEntryTest, TheStartUpChannelIsANumberOrSave) {
  struct Case {
    const char* keys;
    uint8_t channelByte;
    bool save;
    const char* shown;
  } cases[] = {
      {"12{Enter}", 11, false, "12"},   {"256{Enter}", 255, false, "256"}, {"257{Enter}", 0, false, "1"},
      {"0{Enter}", 0, false, "1"},      {"S{Enter}", 1, true, "Save"},    {"1A{Enter}", 1, true, "Save"},
      {"{Backspace}{Backspace}{Backspace}{Enter}", 1, true, "Save"},
  };
  for (const Case& c : cases) {
    imageState.workHeader[kHdrCurrentChannel] = 41;
    // Set again for each case, with the Save bit off and the upper bits on, so one case cannot
    // pass its flag to the next and the upper bits are seen to survive.
    imageState.workHeader[kHdrFlags19] = 0xF0;
    Script(c.keys);
    Edit(3);
    EXPECT_EQ(imageState.workHeader[kHdrCurrentChannel], c.channelByte) << c.keys;
    EXPECT_EQ(imageState.workHeader[kHdrFlags19], c.save ? 0xF1 : 0xF0) << c.keys;
    EXPECT_EQ(Shown(3), c.shown) << c.keys;
  }
}

// A redraw pass reads the shown text back, so Save always has byte 16 at 1.
TEST_F(FieldEntryTest, DrawingSaveSettlesTheChannelByte) {
  imageState.workHeader[kHdrCurrentChannel] = 77;
  imageState.workHeader[kHdrFlags19] = 0x01;
  // The field is drawn in the top window, so its group has to be in front before RunField is
  // called.
  Display(mainWindows.group[0]);
  editing = false;
  RunField(3);
  EXPECT_EQ(imageState.workHeader[kHdrCurrentChannel], 1);
  EXPECT_EQ(Shown(3), "Save");
  EXPECT_TRUE(AllKeysTaken());
}

TEST_F(FieldEntryTest, TheDateIsShownInTheListColourAndPassedOver) {
  // Day in the low five bits, month in the next four, years since 1980 above them: 5 + 96 + 6144 =
  // 6245, or 0x1865, stored as 65 18.
  uint16_t packed = 5 + 3 * 32 + 12 * 512;  // 05-Mar-92
  imageState.workHeader[0] = static_cast<uint8_t>(packed & 0xFF);
  imageState.workHeader[1] = static_cast<uint8_t>(packed >> 8);
  for (bool edit : {false, true}) {
    Display(mainWindows.group[0]);
    TopWindow()->attribute = setupAttr;
    editing = edit;
    // Any key other than Down will do, so that the Down found afterwards must have been set by the
    // field.
    lastKey = kKeyUp;
    RunField(0);
    EXPECT_EQ(Shown(0), "05-Mar-92");
    // Column 25 lies in the value. The window was given the setup colour just before, so the list
    // colour here is the field's own choice.
    EXPECT_EQ(GroupAttr(0, 0, 25), listAttr >> 8);
    EXPECT_EQ(lastKey, kKeyDown) << "the dispatcher moves on at once";
    EXPECT_TRUE(AllKeysTaken()) << "the date never reads a key";
  }
}

TEST_F(FieldEntryTest, ARedrawOnlyDraws) {
  imageState.workHeader[4] = 30;
  imageState.workSet[10] = 0x12;
  imageState.workSet[11] = 0x34;
  // The code uses the high nibble of this byte for its fifth digit, 5.
  imageState.workSet[12] = 0x50;
  imageState.workChannel[kChLabel] = 0x4E;
  struct Case {
    int field;
    const char* shown;
  } cases[] = {{5, "30 sec"}, {45, "12345"}, {68, "4-"}, {33, "Off"}, {19, "0 ms"}};
  for (const Case& c : cases) {
    Display(mainWindows.group[GroupOf(c.field)]);
    editing = false;
    RunField(c.field);
    EXPECT_EQ(Shown(c.field), c.shown) << c.field;
  }
  EXPECT_TRUE(AllKeysTaken());
}

// The report prints choices through the same text.
TEST_F(FieldEntryTest, ChoiceTextNamesTheItemUnderTheMask) {
  // The mask picks the bits and its lowest bit gives the shift: 0x7F under 0xE0 is 0x60, item 3.
  // The width 8 must match the item width in the text.
  EXPECT_EQ(ChoiceText(183, 8, 0xE0, 0x7F), "Level 3 ");
  EXPECT_EQ(ChoiceText(167, 7, 0x80, 0x80), "On     ");
  // 0xF0 under the same mask is item 15, while list 161 has four items.
  EXPECT_EQ(ChoiceText(161, 8, 0xF0, 0xF0), "") << "past the last item";
}

// The two kinds show the high nibble values differently. In a code E is shown as E and F as a
// dash, and F as the first digit makes the whole code OFF; in a label E is the dash and F a blank.
TEST(FieldText, CodesAndLabels) {
  struct Case {
    std::vector<uint8_t> code;
    const char* text;
  } codes[] = {
      {{0x12, 0x34, 0x5F}, "12345"}, {{0xEF, 0xAB, 0xC0}, "E-ABC"},
      {{0xF0, 0x00, 0x00}, "OFF"},   {{0xEF, 0xFF, 0xFF}, "E----"},
  };
  for (const Case& c : codes) EXPECT_EQ(CodeText(c.code.data()), c.text);
  EXPECT_EQ(LabelText(0x01), "01");
  EXPECT_EQ(LabelText(0xA0), "A0");
  EXPECT_EQ(LabelText(0xEF), "- ");
  EXPECT_EQ(LabelByteOf("12"), 0x12);
  // An empty label is stored as two blanks, F and F.
  EXPECT_EQ(LabelByteOf(""), 0xFF);
}

TEST(FieldText, WholeNumbersAsValReadsThem) {
  struct Case {
    const char* text;
    bool number;
    long value;
  } cases[] = {{"0", true, 0}, {"12", true, 12}, {"-5", true, -5}, {"", false, 0},
               {"-", false, 0}, {"1A", false, 0}, {"Save", false, 0}, {" 1", false, 0}};
  for (const Case& c : cases) {
    // Starts at a value no case expects, so a text that is not a number must be seen to set the
    // result to 0.
    long value = 99;
    EXPECT_EQ(ReadWholeNumber(c.text, &value), c.number) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
}  // namespace kaltune
