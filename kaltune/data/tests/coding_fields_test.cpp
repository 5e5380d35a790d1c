// The frequency fields (60, 61) and tone fields (65, 66) as the user meets
// them: typed keys, the notices and the band question, and what the
// fields show afterwards.
#include <gtest/gtest.h>

#include <string>

#include "kaltune/config/config.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tones.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/tests/screen_fixture.h"
#include "kaltune/screen/windows.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

using pc::testing::PushKey;
using pc::testing::PushText;
using pc::testing::ScreenRow;

// Runs the frequency and tone field routines in one window with typed keys and compares the stored
// values, the drawn text and colours, and the band in force. EditFrequency and EditTone queue the
// keys, clear the Esc flag and call the routine; FieldText then reads the screen and NoticeText
// the hidden notice window. The routines work on the global imageState, bandState and config, so
// SetUp builds these afresh with a table of three bands, and TearDown resets the band and config
// state. Successive edits within a test build on the values left by the one before.
constexpr char kOffBandText[] = "Not in any band";
constexpr char kBandQuestionText[] = "Change band? Y/N";
constexpr char kNoToneText[] = "No such tone";

// Pushes a script: single characters, or key names in braces ("{Enter}").
void PushScript(const std::string& script) {
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '{') {
      size_t end = script.find('}', i);
      PushKey(std::string_view(script).substr(i + 1, end - i - 1));
      // Leaves i on the closing brace; the loop's own increment then steps past it.
      i = end;
    } else {
      PushText(script.substr(i, 1));
    }
  }
}

// The group window stands at (10, 5), 40 x 12: text row r is screen row
// r + 8, text column c screen column c + 13 (both 1-based).
std::string FieldText(int row, int width) { return ScreenRow(row + 8).substr(24 + 12, static_cast<size_t>(width)); }
// Column 37 counted from 1 is the same cell as offset 36 in FieldText: the value starts at text
// column 24 of the window.
uint8_t FieldAttr(int row) { return pc::testing::AttrAt(row + 8, 24 + 13); }

// The notice window's own text, while it is hidden again.
std::string NoticeText() {
  std::string text;
  // Starts and stops inside the frame. The cells keep the last notice after it closes, so a test
  // can find text left by an earlier edit unless it resets the window first.
  for (int row = 2; row < noticeWindow->height - 1; ++row) {
    for (int col = 2; col < noticeWindow->width - 2; ++col)
      text += static_cast<char>(noticeWindow->cells[(row * noticeWindow->width + col) * 2]);
    // Keeps the end of one row from joining the start of the next and forming a match that was
    // never shown.
    text += '\n';
  }
  return text;
}

class CodingFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Enter();
    pc::testing::StartHeadless();
    testing::MessageTexts texts = testing::ScreenKitTexts();
    // Numbers 130 to 132 must carry these texts before the kit starts, as the tests look for
    // exactly these words in the notice window.
    texts.shortTexts[130] = kNoToneText;
    texts.shortTexts[131] = kOffBandText;
    texts.shortTexts[132] = kBandQuestionText;
    testing::StartScreenKit(texts);
    // Gives the tests a known help line: 80 must be back once the band question is closed.
    ReplaceHelp(80, 81);
    CreateWindow(10, 5, 40, 12, &group, "Channel");
    Display(group);
    // The colour that an unmarked slot is expected in, and that the window must still have after a
    // field has drawn in its own colour.
    group->attribute = listAttr;

    imageState = ImageState{};
    config = ConfigState{};
    bandTable = BandTable{};
    // The first two numbers are the band's limits and the fourth is the step that comes into force
    // with it. Thus 80 MHz falls in row 0 and 156 MHz in row 1, while 100 and 500 MHz fall in
    // none.
    bandTable.rows[0] = BandRecord{{66000000, 88000000, 10700000, 20000, 12500, 25000}};
    bandTable.rows[1] = BandRecord{{136000000, 174000000, 21400000, 6250, 5000, 6250}};
    bandTable.rows[2] = BandRecord{{400000000, 470000000, 45000000, 6250, 5000, 6250}};
    bandTable.count = 3;
    // No band is selected at the start, so the first frequency entered picks one without a
    // question.
    ResetBandState();
    NewImage();
    // With this flag off the field routines draw and read no key.
    editing = true;
    escPressed = false;
  }
  void TearDown() override {
    editing = false;
    // These are globals, so a band table or tone display setting left here would carry over into
    // later tests of the same program.
    bandTable = BandTable{};
    ResetBandState();
    config = ConfigState{};
    CloseMessages();
    pc::testing::StopHeadless();
    dir.Leave();
  }

  // Runs the field routine with the script, as the editor does: Esc flag
  // cleared first.
  void EditFrequency(int slot, const std::string& script, bool marked0 = true, bool marked1 = true) {
    PushScript(script);
    // An Esc in an earlier edit of the same test would otherwise still be flagged when this field
    // starts.
    escPressed = false;
    FrequencyField(slot, marked0, marked1);
  }
  void EditTone(ToneField which, const std::string& script) {
    PushScript(script);
    escPressed = false;
    ToneFieldRoutine(which);
  }

  testing::TempDir dir;
  Window* group = nullptr;
};

// Slot 1 is still empty, so it takes the value typed for slot 0. 156 MHz lies within row 1 of the
// band table, which becomes the current band.
TEST_F(CodingFieldsTest, FirstFrequencyOfANewImageFillsBothSlotsAndPicksTheBand) {
  EditFrequency(0, "156{Enter}");
  EXPECT_EQ(imageState.workPair.slot[0], 156000000);
  EXPECT_EQ(imageState.workPair.slot[1], 156000000);
  EXPECT_EQ(bandState.currentBand, 1);
  EXPECT_EQ(FieldText(0, 9), "156.00000");
  EXPECT_EQ(FieldText(1, 9), "156.00000");
  EXPECT_EQ(lastKey, kKeyEnter);
  EXPECT_FALSE(NoticeText().find(kBandQuestionText) != std::string::npos) << "no question for the first band";

  // The second slot now has a value of its own and keeps it.
  EditFrequency(1, "150.5{Enter}");
  EXPECT_EQ(imageState.workPair.slot[1], 150500000);
  EXPECT_EQ(imageState.workPair.slot[0], 156000000);
  EXPECT_EQ(FieldText(1, 9), "150.50000");
}

TEST_F(CodingFieldsTest, ADifferentBandAnsweredNoChangesNothing) {
  EditFrequency(0, "156{Enter}");
  // A stored frequency of the old band, put there as a witness: answering yes clears the table,
  // answering no must leave this entry alone.
  imageState.frequencies[3] = FrequencyPair{{160000000, 160000000}};
  // Keys that are not an answer are passed over.
  EditFrequency(0, "80{Enter}xq{Enter}n");
  EXPECT_NE(NoticeText().find(kBandQuestionText), std::string::npos);
  EXPECT_EQ(imageState.workPair.slot[0], 156000000);
  EXPECT_EQ(imageState.workPair.slot[1], 156000000);
  EXPECT_EQ(bandState.currentBand, 1);
  EXPECT_EQ(imageState.frequencies[3].slot[0], 160000000);
  EXPECT_EQ(FieldText(0, 9), "156.00000");
  EXPECT_EQ(TopWindow(), group) << "the question is closed";
  EXPECT_EQ(CurrentHelp(), 80) << "help line back";
  EXPECT_FALSE(pc::testing::KeysExhausted()) << "read no key past the script";

  // Esc as the answer: nothing changes, not even an empty other slot.
  imageState.workPair.slot[1] = 0;
  EditFrequency(0, "80{Enter}{Esc}");
  EXPECT_EQ(imageState.workPair.slot[0], 156000000);
  EXPECT_EQ(imageState.workPair.slot[1], 0);
  EXPECT_EQ(bandState.currentBand, 1);
  // "n" is a plain no: the field's own value is kept and an empty other
  // slot takes it, as after any entry.
  EditFrequency(0, "80{Enter}n");
  EXPECT_EQ(imageState.workPair.slot[1], 156000000);
}

TEST_F(CodingFieldsTest, ADifferentBandAnsweredYesClearsTheTableAndChangesBand) {
  EditFrequency(0, "156{Enter}");
  imageState.frequencies[3] = FrequencyPair{{160000000, 160000000}};
  // Non-zero beforehand, so that the zero expected below shows that the change of band cleared
  // this byte.
  imageState.workHeader[kHdrFlags19] = 0x7F;
  EditFrequency(0, "80{Enter}Y");
  EXPECT_EQ(bandState.currentBand, 0);
  // The fourth number of row 0 in the band table.
  EXPECT_EQ(bandState.stepInForce, 20000);
  EXPECT_EQ(imageState.frequencies[3].slot[0], 0);
  EXPECT_EQ(imageState.workHeader[kHdrFlags19], 0);
  EXPECT_EQ(imageState.workPair.slot[0], 80000000);
  // Slot 1 held a frequency of the old band: it takes the new one.
  EXPECT_EQ(imageState.workPair.slot[1], 80000000);
  // Frequencies are drawn nine characters wide, so one below 100 MHz gets a leading blank.
  EXPECT_EQ(FieldText(0, 9), " 80.00000");
  EXPECT_EQ(FieldText(1, 9), " 80.00000");
}

TEST_F(CodingFieldsTest, EmptyTextClearsTheSlot) {
  EditFrequency(0, "156{Enter}");
  std::string erase;
  // One Backspace for each of the nine characters of "156.00000". A first Backspace edits the
  // offered text, whereas a first digit replaces it.
  for (int i = 0; i < 9; ++i) erase += "{Backspace}";
  EditFrequency(0, erase + "{Enter}");
  EXPECT_EQ(imageState.workPair.slot[0], 0);
  EXPECT_EQ(imageState.workPair.slot[1], 156000000);
  EXPECT_EQ(FieldText(0, 9), std::string(9, ' '));
  EXPECT_EQ(FieldText(1, 9), "156.00000");
}

TEST_F(CodingFieldsTest, OffBandOrUnreadableTextShowsTheNoticeAndKeepsTheValue) {
  EditFrequency(0, "156{Enter}");
  // 500 lies above the highest band, "1..5" cannot be read as a number, and 100 falls in the gap
  // between 88 and 136 MHz. The k in the script answers the notice.
  for (const char* typed : {"500", "1..5", "100"}) {
    SCOPED_TRACE(typed);
    // The hidden window keeps its text from round to round, so it is reset here; otherwise the
    // notice of one round could satisfy the check of the next.
    WinWrite(noticeWindow, "\x1b*");
    EditFrequency(0, std::string(typed) + "{Enter}k");
    EXPECT_NE(NoticeText().find(kOffBandText), std::string::npos);
    EXPECT_EQ(imageState.workPair.slot[0], 156000000);
    EXPECT_EQ(FieldText(0, 9), "156.00000");
    EXPECT_FALSE(pc::testing::KeysExhausted()) << "read no key past the script";
  }
}

TEST_F(CodingFieldsTest, EnterOverAFieldBelow100MegahertzKeepsIt) {
  EditFrequency(0, "80{Enter}");
  EXPECT_EQ(bandState.currentBand, 0);
  EditFrequency(0, "{Enter}");  // offered as " 80.00000"
  EXPECT_EQ(imageState.workPair.slot[0], 80000000);
  // Five Backspaces cut " 80.00000" to " 80.", and the 5 makes it " 80.5". The leading blank must
  // not make the text unreadable.
  EditFrequency(0, "{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}5{Enter}");
  EXPECT_EQ(imageState.workPair.slot[0], 80500000);
  EXPECT_EQ(FieldText(0, 9), " 80.50000");
  EXPECT_FALSE(pc::testing::KeysExhausted()) << "no notice was waiting for a key";
}

TEST_F(CodingFieldsTest, EscKeepsTheValue) {
  EditFrequency(0, "156{Enter}");
  // 160 MHz is within the current band and would be accepted with Enter, so keeping 156 is the
  // effect of Esc alone.
  EditFrequency(0, "160{Esc}");
  EXPECT_EQ(imageState.workPair.slot[0], 156000000);
  EXPECT_TRUE(escPressed);
}

TEST_F(CodingFieldsTest, MarksChooseTheColourOfEachSlot) {
  imageState.workPair = FrequencyPair{{156000000, 0}};
  // Nothing is scripted, since a redraw pass must not wait for a key.
  editing = false;  // a redraw pass only draws
  FrequencyField(0, true, false);
  EXPECT_EQ(FieldAttr(0), setupAttr >> 8);
  EXPECT_EQ(FieldAttr(1), listAttr >> 8);
  EXPECT_EQ(FieldText(0, 9), "156.00000");
  EXPECT_EQ(FieldText(1, 9), std::string(9, ' '));
  EXPECT_EQ(group->attribute, listAttr) << "the window's own colour is kept";
  EXPECT_EQ(bandState.currentBand, kNoBand) << "drawing selects nothing";
}

TEST_F(CodingFieldsTest, ReportTextOfTheWorkingPair) {
  imageState.workPair = FrequencyPair{{156000000, 66500000}};
  // Each frequency takes nine characters and three blanks; the fourth blank in the middle is the
  // padding of " 66.50000".
  EXPECT_EQ(FrequencyReportText(), "156.00000    66.50000   ");
}

// Tone fields: A in row 5, B in row 6.
struct ToneCase {
  const char* name;
  // Sets the tone display option: true shows the two-letter code, false the frequency in hertz.
  bool codes;
  std::string keys;
  // The tone index expected in the channel bytes afterwards; 3 stands for off.
  int a;
  const char* shown;
};

// Starting from index 44, a tone may be typed as a code in either letter case or as a frequency,
// whichever way it is displayed. Text that is neither code nor number turns the tone off, like an
// emptied field. 250.3 is stored as index 0, which has no code and so shows empty when codes are
// displayed.
const ToneCase kToneCases[] = {
    {"Code", false, "XZ{Enter}", 63, " 67.0"},
    {"Whole", false, "67{Enter}", 63, " 67.0"},
    {"Decimal", false, "67.0{Enter}", 63, " 67.0"},
    {"CodeZA", true, "ZA{Enter}", 46, "ZA"},
    {"CodeZB", true, "zb{Enter}", 23, "ZB"},
    {"Off", false, "OFF{Enter}", 3, "OFF"},
    {"Cleared", false, "{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Enter}", 3, "OFF"},
    {"HighestFrequency", true, "250.3{Enter}", 0, ""},
    {"NeitherCodeNorNumber", false, "QQ{Enter}", 3, "OFF"},
    {"EscKeepsTheOldTone", false, "XZ{Esc}", 44, "100.0"},
};

TEST_F(CodingFieldsTest, ToneFieldA) {
  for (const ToneCase& c : kToneCases) {
    SCOPED_TRACE(c.name);
    SetConfigByte(kCfgToneDisplay, c.codes ? 1 : 0);
    SetToneIndexes(imageState.workChannel.data(), 44, 3);  // 100.0 Hz, off
    // Sets bits in the high nibble, which belongs to neither tone, to check that storing A leaves
    // them as they were.
    imageState.workChannel[12] |= 0x90;
    EditTone(ToneField::a, c.keys);
    EXPECT_EQ(ToneIndexA(imageState.workChannel.data()), c.a);
    EXPECT_EQ(ToneIndexB(imageState.workChannel.data()), 3);
    EXPECT_EQ(imageState.workChannel[12] & 0xF0, 0x90);
    EXPECT_EQ(testing::Trim(FieldText(5, 6)), c.shown);
    EXPECT_FALSE(pc::testing::KeysExhausted()) << "read no key past the script";
  }
}

TEST_F(CodingFieldsTest, ToneAAt63AndBAt3InTheBytes) {
  SetToneIndexes(imageState.workChannel.data(), 0, 0);
  imageState.workChannel[12] = 0x50;
  EditTone(ToneField::a, "XZ{Enter}");
  EditTone(ToneField::b, "OFF{Enter}");
  EXPECT_EQ(imageState.workChannel[12], 0x5F);
  // The six one-bits of A = 63 fill the low nibble of byte 12 and the top two bits of byte 13; B =
  // 3 sits in the low six bits of byte 13. The 5 in byte 12 is kept.
  EXPECT_EQ(imageState.workChannel[13], 0xC3);
  EXPECT_EQ(testing::Trim(FieldText(6, 6)), "OFF");
}

TEST_F(CodingFieldsTest, UnknownToneFrequencyShowsTheNoticeAndEditsAgain) {
  SetToneIndexes(imageState.workChannel.data(), 3, 3);
  // 69.3 is a number but not a listed tone, so the notice comes up, k answers it, and the field
  // starts a second entry that takes 67.
  EditTone(ToneField::b, "69.3{Enter}k67{Enter}");
  EXPECT_NE(NoticeText().find(kNoToneText), std::string::npos);
  EXPECT_EQ(ToneIndexB(imageState.workChannel.data()), 63);
  EXPECT_FALSE(pc::testing::KeysExhausted()) << "read no key past the script";

  // Esc in the entry after the notice, or on the notice itself, leaves
  // the old tone and ends the field.
  for (const char* keys : {"69.3{Enter}k{Esc}", "69.3{Enter}{Esc}"}) {
    SCOPED_TRACE(keys);
    EditTone(ToneField::b, keys);
    EXPECT_EQ(ToneIndexB(imageState.workChannel.data()), 63);
    EXPECT_EQ(testing::Trim(FieldText(6, 6)), " 67.0");
    EXPECT_FALSE(pc::testing::KeysExhausted()) << "no second entry";
  }
}

TEST_F(CodingFieldsTest, EnterOverAToneWithoutCodeKeepsIt) {
  SetConfigByte(kCfgToneDisplay, 1);
  SetToneIndexes(imageState.workChannel.data(), 0, 3);  // 250.3 Hz: no code, shows empty
  // The field is offered empty, yet an untouched empty text must keep the tone, unlike a text the
  // user has emptied, which means off.
  EditTone(ToneField::a, "{Enter}");
  EXPECT_EQ(ToneIndexA(imageState.workChannel.data()), 0);
  // A slot without a tone, as an image may bring it: shown, and kept.
  SetToneIndexes(imageState.workChannel.data(), 5, 3);
  EditTone(ToneField::a, "{Enter}");
  EXPECT_EQ(ToneIndexA(imageState.workChannel.data()), 5);
  EXPECT_EQ(testing::Trim(FieldText(5, 6)), "ERR");
}

TEST_F(CodingFieldsTest, RedrawPassOnlyDrawsTheTone) {
  SetToneIndexes(imageState.workChannel.data(), 63, 46);
  editing = false;
  ToneFieldRoutine(ToneField::b);
  // Index 46 appears in hertz because the display option is at its default here; with codes
  // displayed it reads ZA.
  EXPECT_EQ(testing::Trim(FieldText(6, 6)), " 94.8");
  EXPECT_EQ(ToneIndexB(imageState.workChannel.data()), 46);
}

}  // namespace
}  // namespace kaltune
