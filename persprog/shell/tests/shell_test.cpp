// The shell's record, model table and screen furniture, and the model check
// and disk error box run on the headless machine.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/crt.h"
#include "pc/speaker.h"
#include "pc/testing/headless_harness.h"
#include "pc/video.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/shell/model_check.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace pt = pc::testing;
using namespace persprog;

namespace {

// The 95 bytes of a new TRV.INI, written out by hand.
std::vector<uint8_t> DefaultBytes() {
  // Thirteen single bytes come first. The last of them, 25, is the length byte of the model text,
  // whose 25 characters follow it.
  std::vector<uint8_t> b = {'0', '8', '1', '3', '1', 0, '1', 0, 0, 0x8F, 0, 0, 25};
  for (char c : std::string("Model Number not selected")) b.push_back(static_cast<uint8_t>(c));
  // Zeros fill the rest of the model field up to offset 93, so 144 and 0 land at 93 and 94 as a
  // word with its low byte first.
  b.resize(93, 0);
  b.push_back(144);
  b.push_back(0);
  return b;
}

// Checked against hand-written bytes, so a moved field or changed default fails here even if the
// offset constants moved along with it.
TEST(SetupRecord, DefaultIsByteForByte) {
  SetupRecord record = DefaultSetupRecord();
  EXPECT_EQ(std::vector<uint8_t>(record.bytes.begin(), record.bytes.end()), DefaultBytes());
}

// Each row changes one byte of a default record. Pairs such as option level '8' and '9' sit on
// both sides of an upper limit, while the "below" rows pin that lower limits are not tested.
TEST(SetupRecord, CheckFindsEachCorruption) {
  struct Case {
    const char* name;
    int offset;
    uint8_t value;
    bool corrupted;
  } cases[] = {
      {"defaults", 0, '0', false},
      {"option level 9", kSetupOptionLevel, '9', true},
      {"option level 8", kSetupOptionLevel, '8', false},
      {"option level below 5 is no corruption", kSetupOptionLevel, '4', false},
      {"spacing 4", kSetupSpacingCode, '4', true},
      {"radio type 5", kSetupRadioType, '5', true},
      {"radio type 4", kSetupRadioType, '4', false},
      {"radio type below 0 is not tested", kSetupRadioType, ' ', false},
      {"port 2", kSetupPortIndex, 2, true},
      {"port 1", kSetupPortIndex, 1, false},
      {"port high byte", kSetupPortIndex + 1, 1, true},
      {"valid mark", kSetupValidMark, 145, true},
      {"valid mark high byte", kSetupValidMark + 1, 1, true},
      {"line settings not tested", kSetupLineSettings, 0xFF, false},
  };
  for (const Case& c : cases) {
    SetupRecord record = DefaultSetupRecord();
    // In a two-byte field, offset + 1 is the high byte. A 1 there turns port 0 into 256 and the
    // mark 144 into 400, which a check of the low byte alone would miss.
    record.bytes[c.offset] = c.value;
    EXPECT_EQ(CheckSetupRecord(record, kPortCount), c.corrupted) << c.name;
  }
}

TEST(SetupRecord, PackAndUnpackCopyTheWorkingSettingsOnly) {
  ResetSettings();
  setupRecord = DefaultSetupRecord();
  // Set straight in the record before the unpack, so that finding '6' after PackSetup shows the
  // pack leaves this field alone.
  setupRecord.bytes[kSetupOptionLevel] = '6';
  UnpackSetup();
  EXPECT_EQ(modelNumber, "Model Number not selected");
  EXPECT_EQ(radioType, '1');
  EXPECT_EQ(portIndex, 0);
  radioType = '3';
  spacingCode = '1';
  swVersion = 'B';
  eepromType = '2';
  portIndex = 1;
  diagFlag = '1';
  snowCheck = true;
  // Nine characters replace the 25 of the default text, so 16 old characters would remain if the
  // pack did not blank the rest of the field.
  modelNumber = "AB 7620NX";
  PackSetup();
  const auto& b = setupRecord.bytes;
  EXPECT_EQ(b[kSetupRadioType], '3');
  EXPECT_EQ(b[kSetupSpacingCode], '1');
  EXPECT_EQ(b[kSetupSwVersion], 'B');
  EXPECT_EQ(b[kSetupEepromType], '2');
  EXPECT_EQ(GetWord(b.data(), kSetupPortIndex), 1);
  EXPECT_EQ(b[kSetupDiagFlag], '1');
  EXPECT_EQ(b[kSetupSnowCheck], 1);
  EXPECT_EQ(b[kSetupOptionLevel], '6');
  EXPECT_EQ(GetWord(b.data(), kSetupLineSettings), 0x8F);
  EXPECT_EQ(GetWord(b.data(), kSetupValidMark), 144);
  // The shorter model number leaves no trace of the longer one.
  EXPECT_EQ(b[kSetupModelNumber], 9);
  // The 1 skips the length byte and the 9 skips the new text. Everything from there to the valid
  // mark must be zero.
  for (int i = kSetupModelNumber + 1 + 9; i < kSetupValidMark; ++i) EXPECT_EQ(b[i], 0) << i;
  // The settings are globals and this test has no fixture to restore them, so it puts them back
  // itself.
  ResetSettings();
}

// Typed text is upper-cased, loses its hyphen and is padded so that up to three leading characters
// put the digits fourth: "x7310sx" becomes "X  7310SX". Anything beyond ten characters is cut.
// Four leading letters push the digits one place on, and no row matches.
TEST(ModelTable, NormaliseAndMatch) {
  struct Case {
    const char* typed;
    const char* shown;
    bool matches;
    char radioType, spacingCode, modelVariant;
  } cases[] = {
      {"7310nx", "   7310NX", true, '3', '1', '1'},
      {"ABC8240MX", "ABC8240MX", true, '1', '2', '2'},
      {"8130SQ", "   8130SQ", true, '0', '3', '1'},
      // Two letters before the digits leave one blank before them.
      {"AB 7620-NX", "AB 7620NX", true, '4', '1', '1'},
      {"ABCD8570NX", "ABCD8570NX", false, 0, 0, 0},
      {"7310N", "   7310N", false, 0, 0, 0},
      {"x7310sx", "X  7310SX", true, '3', '3', '2'},
      {"8570MXTRA", "   8570MXT", true, '2', '2', '2'},
      {"", "", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    NormalisedModel model = NormaliseModel(c.typed);
    EXPECT_EQ(model.shown, c.shown) << c.typed;
    const ModelRow* row = FindModel(model.compared);
    EXPECT_EQ(row != nullptr, c.matches) << c.typed << " compared as " << model.compared;
    // The row is read only when one was found and expected. The zeros in the refused cases are
    // fillers and are not compared.
    if (row && c.matches) {
      EXPECT_EQ(row->radioType, c.radioType) << c.typed;
      EXPECT_EQ(row->spacingCode, c.spacingCode) << c.typed;
      EXPECT_EQ(row->modelVariant, c.modelVariant) << c.typed;
    }
  }
}

// Gives each test a fresh headless machine with default settings. The machine starts before the
// screen kit, and the settings are reset again afterwards because they outlive the fixture.
class ShellScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::StartHeadless();
    ResetSettings();
    menuItems = {};
    StartScreenKit();
    setupRecord = DefaultSetupRecord();
    UnpackSetup();
    // UnpackSetup has just filled in "Model Number not selected"; the tests here start with no
    // model shown.
    modelNumber.clear();
    // Cleared last, so that sounds from the set-up are not counted as the test's own.
    pc::ClearSoundLog();
  }
  void TearDown() override {
    pt::StopHeadless();
    ResetSettings();
  }
};

// The software version appears for types '3' and '4' only: type '2' has version 'A' set and still
// leaves it out. An unknown spacing code such as '7' gives a blank instead of a figure, and port
// index 0 reads COM1.
TEST_F(ShellScreen, StatusLineTexts) {
  struct Case {
    char type, spacing, version, eeprom;
    int16_t port;
    std::string line;
  } cases[] = {
      {'1', '3', 0, '1', 0, "   RK400 132 - 174 MHz, spacing = 25.0 kHz,    prom = 1,  port = COM1"},
      {'3', '2', 'B', '2', 1, "   DT90  132 - 174 MHz, spacing = 20.0 kHz,  sw ver B,  prom = 2,  port = COM2"},
      {'4', '1', 'A', '2', 0, "   DT90  390 - 520 MHz, spacing = 12.5 kHz,  sw ver A,  prom = 2,  port = COM1"},
      {'2', '1', 'A', '2', 0, "   RK400 390 - 520 MHz, spacing = 12.5 kHz,    prom = 2,  port = COM1"},
      {'0', '7', 0, '1', 0, "   RK400  66 -  88 MHz, spacing =  ,    prom = 1,  port = COM1"},
  };
  for (const Case& c : cases) {
    radioType = c.type;
    spacingCode = c.spacing;
    swVersion = c.version;
    eepromType = c.eeprom;
    portIndex = c.port;
    DrawStatusLine();
    std::string row = pt::ScreenRow(23);
    EXPECT_EQ(row.substr(0, c.line.size()), c.line);
    // The rest of the row must be blank. The last case is shorter than the one before it, so an
    // unerased tail would show here.
    EXPECT_EQ(row.substr(c.line.size()), std::string(80 - c.line.size(), ' '));
    // The same menu text is expected in every case, whatever radio type is set.
    EXPECT_EQ(menuItems[4], "4: DT90  132 - 174 MHz");
    EXPECT_EQ(pc::crt::WhereY(), 1);
  }
}

TEST_F(ShellScreen, HeaderRowsAndModelLine) {
  modelNumber = "   7310NX";
  DrawHeader();
  std::string rule = " " + std::string(78, '-') + " ";
  std::string row1 = rule;
  // The date is 23 characters, so the rule keeps its length of 80. No clock is set here; the text
  // depends on the date a fresh headless machine gives.
  row1.replace(4, 23, "Thursday 5th March 1992");
  EXPECT_EQ(pt::ScreenRow(1), row1);
  EXPECT_EQ(pt::AttrAt(1, 1), 0x77);
  EXPECT_EQ(pt::ScreenRow(2), "                  Tarvex Mobile Radio - Personality Programmer V4.30  17 07 91  ");
  EXPECT_EQ(pt::ScreenRow(3).substr(0, 35), " " + std::string(34, '-'));
  // String index 35 is screen column 36, straight after the blank and 34 dashes checked above.
  EXPECT_EQ(pt::ScreenRow(3).substr(35, 9), "   7310NX");  // (80 - 9) div 2 + 1 = 36
  EXPECT_EQ(pt::ScreenRow(22), rule);
  // DrawHeader leaves this row empty; its text comes from DrawStatusLine.
  EXPECT_EQ(pt::ScreenRow(23), std::string(80, ' '));
  EXPECT_EQ(pt::ScreenRow(24), rule);
  EXPECT_EQ(pt::ScreenRow(25), std::string(80, ' '));
  for (int row = 4; row <= 21; ++row) EXPECT_EQ(pt::ScreenRow(row), std::string(80, ' '));
  EXPECT_EQ(pt::AttrAt(12, 40), 0x70);
}

// The box returns the key that closed it. As in Turbo Pascal's CRT, F1 reads as 0 followed by a
// second code, so the result 0 with 'q' next in line shows that the box took both halves.
TEST_F(ShellScreen, DiskErrorBoxTextsAndKey) {
  struct Case {
    int code;
    const char* text;
    const char* key;
    char result;
  } cases[] = {
      {150, "Write Protect Error - Please check disk!", "Esc", 27},
      {152, "Disk Missing - Please check disk!", "=r", 'r'},
      {101, "Disk Full - Cannot save setup information!", "Enter", 13},
      {5, "I/O error!", "F1", 0},
  };
  for (const Case& c : cases) {
    pc::ClearSoundLog();
    // A leading "=" marks plain text to type, here "r"; other entries are key names.
    if (c.key[0] == '=') {
      pt::PushText(c.key + 1);
    } else {
      pt::PushKey(c.key);
    }
    pt::PushText("q");  // must still be waiting after the box
    EXPECT_EQ(DiskErrorBox(c.code), c.result) << c.code;
    // Both boxes closed again: the header's empty body is back.
    EXPECT_EQ(pt::ScreenRow(6), std::string(80, ' ')) << c.code;
    EXPECT_EQ(pt::ScreenRow(11), std::string(80, ' ')) << c.code;
    // The log was emptied for this case, so its first entry is the box's own chime.
    EXPECT_EQ(pc::SoundLog().front().hz, 813u) << c.code;
    EXPECT_EQ(pc::crt::ReadKey(), 'q') << c.code;
  }
}

TEST_F(ShellScreen, LinkFailureNotice) {
  // Index 1 must come out as COM2 in the message; the default 0 would not show that the port is
  // looked up.
  portIndex = 1;
  uint64_t start = pc::MachineMs();
  // No key comes: the notice must end at its pause without asking for one
  // (an empty script read here would be the program waiting for ever).
  pt::Idle(20000);
  LinkFailureNotice();
  EXPECT_FALSE(pt::KeysExhausted()) << "the notice waited for a key after its pause";
  uint64_t took = pc::MachineMs() - start;
  EXPECT_GE(took, 10000u);
  // The sounds end at 600 ms, so a ten-second pause after them comes to 10600. Waiting out the
  // idle time of 20000 would overshoot the limit.
  EXPECT_LE(took, 10700u);
  EXPECT_EQ(pt::ScreenRow(15).substr(16, 46), "Program Aborted Check module connected to COM2");
  std::vector<std::pair<uint64_t, unsigned>> got;
  for (const pc::SoundEvent& e : pc::SoundLog()) got.push_back({e.atMs - start, e.hz});
  // A frequency of 0 marks the end of a tone: two 200 Hz beeps of 50 ms, the second starting 500
  // ms after the first stops.
  std::vector<std::pair<uint64_t, unsigned>> want = {{0, 200}, {50, 0}, {550, 200}, {600, 0}};
  EXPECT_EQ(got, want);
}

struct ModelRun {
  std::string result;
  bool aborted;
  int chimes;
};

// Types one model number, runs the check and copies the outcome at once. The sound log is not
// cleared here, so callers must do it first or earlier chimes are counted too.
ModelRun RunModelCheck(const std::string& typed) {
  pt::PushText(typed);
  pt::PushKey("Enter");
  ModelRun run;
  run.result = ModelCheck();
  run.aborted = abortFlag;
  run.chimes = 0;
  for (const pc::SoundEvent& e : pc::SoundLog()) run.chimes += e.hz == 813;
  return run;
}

TEST_F(ShellScreen, ModelCheckSetsTheRadioAndResetsVersionAndEeprom) {
  struct Case {
    const char* typed;
    const char* result;
    char type, spacing, variant, version;
    const char* status;
  } cases[] = {
      {"7310nx", "   7310NX", '3', '1', '1', 'A', "   DT90  132 - 174 MHz, spacing = 12.5 kHz,  sw ver A,  prom = 2"},
      {"ABC8240MX", "ABC8240MX", '1', '2', '2', 0, "   RK400 132 - 174 MHz, spacing = 20.0 kHz,    prom = 2"},
      {"AB 7620-NX", "AB 7620NX", '4', '1', '1', 'A', "   DT90  390 - 520 MHz"},
      {"8130SQ", "   8130SQ", '0', '3', '1', 0, "   RK400  66 -  88 MHz, spacing = 25.0 kHz,    prom = 2"},
  };
  for (const Case& c : cases) {
    // Version and EEPROM type start at values that no case expects afterwards, so a missing reset
    // cannot pass unnoticed.
    swVersion = 'B';
    eepromType = '1';
    pc::ClearSoundLog();
    ModelRun run = RunModelCheck(c.typed);
    EXPECT_EQ(run.result, c.result) << c.typed;
    EXPECT_FALSE(run.aborted) << c.typed;
    EXPECT_EQ(run.chimes, 0) << c.typed;
    EXPECT_EQ(radioType, c.type) << c.typed;
    EXPECT_EQ(spacingCode, c.spacing) << c.typed;
    EXPECT_EQ(modelVariant, c.variant) << c.typed;
    EXPECT_EQ(swVersion, c.version) << c.typed;
    EXPECT_EQ(eepromType, '2') << c.typed;
    EXPECT_EQ(setupRecord.bytes[kSetupSpacingCode], c.spacing);
    EXPECT_EQ(setupRecord.bytes[kSetupModelVariant], c.variant);
    EXPECT_EQ(setupRecord.bytes[kSetupEepromType], '2');
    // The record keeps the default '1' even where the working radioType is now '3', '4' or '0';
    // PackSetup is what copies that one over.
    EXPECT_EQ(setupRecord.bytes[kSetupRadioType], '1');  // only three fields go straight in
    EXPECT_EQ(pt::ScreenRow(23).substr(0, strlen(c.status)), c.status) << c.typed;
    EXPECT_TRUE(pc::CursorHidden());
    EXPECT_EQ(pc::crt::WindMaxX(), 80);
    // The check must end on the typed Enter; an accepted model asks for no further key.
    EXPECT_FALSE(pt::KeysExhausted()) << c.typed;
  }
}

TEST_F(ShellScreen, ModelCheckRefusesUnknownModelsUntilEsc) {
  for (const char* typed : {"ABCD8570NX", "7310N"}) {
    radioType = '1';
    spacingCode = '3';
    pc::ClearSoundLog();
    // The first model's run ends with the flag set, so it is cleared to let the second run show
    // its own abort.
    abortFlag = false;
    // After the refusal the script runs dry: its Esc takes the "any key" and
    // then leaves the second prompt.
    ModelRun run = RunModelCheck(typed);
    EXPECT_EQ(run.result, "") << typed;
    EXPECT_TRUE(run.aborted) << typed;
    // The refusal chimes once; leaving the second prompt with Esc adds no other.
    EXPECT_EQ(run.chimes, 1) << typed;
    // A refused model must leave the radio chosen before it in place.
    EXPECT_EQ(radioType, '1') << typed;
    EXPECT_EQ(spacingCode, '3') << typed;
    EXPECT_EQ(pt::ScreenRow(12), std::string(80, ' ')) << typed;  // window closed
  }
}

}  // namespace
