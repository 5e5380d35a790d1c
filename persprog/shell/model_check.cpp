/*
 * Turns a typed radio model number into the spacing, variant and type settings. The text is
 * normalised to a nine-character pattern and looked up in a fixed table; a match fills the shared
 * globals, and CommitModel then derives the rest and copies part of it to the setup record.
 * ModelCheck does this through a dialog that repeats until a model matches or the user aborts,
 * while ApplyModel takes a row already found.
 */
#include "persprog/shell/model_check.h"

#include "pc/crt.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace persprog {

// Positions 1..3 and 9 are never compared ('X'); the digits give the radio
// type, the letter after them the spacing.
//   model         spacing variant type
static const ModelRow kModels[15] = {
    {"XXX7310NX", '1', '1', '3'},
    {"XXX7310MX", '2', '2', '3'},
    {"XXX7310SX", '3', '2', '3'},
    {"XXX7620NX", '1', '1', '4'},
    {"XXX7620MX", '2', '2', '4'},
    {"XXX7620SX", '3', '1', '4'},
    {"XXX8130NX", '1', '1', '0'},
    {"XXX8130MX", '2', '2', '0'},
    {"XXX8130SX", '3', '1', '0'},
    {"XXX8240NX", '1', '1', '1'},
    {"XXX8240MX", '2', '2', '1'},
    {"XXX8240SX", '3', '1', '1'},
    {"XXX8570NX", '1', '1', '2'},
    {"XXX8570MX", '2', '2', '2'},
    {"XXX8570SX", '3', '1', '2'},
};

static constexpr int kShownMax = 10;
static constexpr size_t kComparedLength = 9;

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
static bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Drops everything but letters and digits, and upper-cases the letters. For example "t-7310nw"
// becomes "T  7310NW" to show and "XXX7310NX" to compare: one leading letter leaves two spaces of
// padding.
NormalisedModel NormaliseModel(std::string_view typed) {
  // Up to three letters before the digits keep their places, so the digits
  // start at position 4.
  std::string text;
  int pad = 3;
  bool digitSeen = false;
  for (char raw : typed) {
    char c = Upper(raw);
    if (IsDigit(c) && !digitSeen) {
      digitSeen = true;
      if (pad > 0) text.append(static_cast<size_t>(pad), ' ');
    } else if (IsLetter(c) && !digitSeen) {
      // Four or more leading letters take this to zero or below, so nothing is padded; with four,
      // the digits start one place late and no row matches.
      --pad;
    }
    if (IsLetter(c) || IsDigit(c)) text += c;
  }
  NormalisedModel result;
  result.shown = text.size() > 9 ? text.substr(0, kShownMax) : text;
  std::string compared = text;
  for (size_t i = 0; i < 3 && i < compared.size(); ++i) {
    if (IsLetter(compared[i]) || compared[i] == ' ') compared[i] = 'X';
  }
  // Any letter in ninth place matches, but a digit stays and matches no row. The eighth character
  // is kept, since it selects the spacing.
  if (compared.size() >= 9 && IsLetter(compared[8])) compared[8] = 'X';
  if (compared.size() > kComparedLength) compared.resize(kComparedLength);
  result.compared = compared;
  return result;
}

const ModelRow* FindModel(std::string_view compared) {
  if (compared.size() < kComparedLength) return nullptr;
  for (const ModelRow& row : kModels) {
    if (compared == row.model) return &row;
  }
  return nullptr;
}

// What a recognised model settles besides its row: version A for the
// second family, EEPROM 2, and the record's copies.
static void CommitModel() {
  // Reads the globals, so the caller must set radioType, modelVariant and spacingCode first. Types
  // '3' and '4' are the 7310 and 7620 rows.
  swVersion = (radioType == '3' || radioType == '4') ? 'A' : 0;
  eepromType = '2';
  setupRecord.bytes[kSetupModelVariant] = static_cast<uint8_t>(modelVariant);
  setupRecord.bytes[kSetupSpacingCode] = static_cast<uint8_t>(spacingCode);
  setupRecord.bytes[kSetupEepromType] = static_cast<uint8_t>(eepromType);
}

void ApplyModel(const ModelRow& row) {
  spacingCode = row.spacingCode;
  modelVariant = row.modelVariant;
  radioType = row.radioType;
  CommitModel();
}

static void RefuseModel(const std::string& typed) {
  AttentionChime();
  ScreenRegion* message = nullptr;
  ScreenRegion* prompt = nullptr;
  MessageBox(kColumnCentre, 15, "\"" + typed + "\" is not a model number, Please try again.", message,
             DoubleFrame);
  pc::crt::Delay(100);
  MessageBox(kColumnCentre, 20, " Any key to continue.. ", prompt, DoubleFrame);
  // An extended key arrives as 0 followed by a second code, which must be read here or it would
  // land in the next input box.
  if (pc::crt::ReadKey() == 0) pc::crt::ReadKey();
  RestoreRegion(prompt);
  RestoreRegion(message);
}

std::string ModelCheck() {
  ScreenRegion* window = nullptr;
  OpenFramedWindow(kColumnCentre, 5, 40, 10, savedCursorShape, window, DoubleFrame);
  savedCursorShape = HideCursor();
  pc::crt::GotoXY(1, 2);
  pc::crt::Write("   ENTER MODEL NO. OFF BACK OF RADIO");
  // Back to full-screen coordinates, since GotoXY counts from the corner of the current window.
  pc::crt::Window(1, 1, 80, 25);
  for (;;) {
    ScreenRegion* input = nullptr;
    std::string typed = InputBox(kColumnCentre, 10, 20, " MODEL NO: ", savedCursorShape, input,
                                 DoubleFrame, ' ', '~', true, abortFlag);
    HideCursor();
    NormalisedModel model = NormaliseModel(typed);
    RestoreRegion(input);
    const ModelRow* row = FindModel(model.compared);
    if (row) {
      spacingCode = row->spacingCode;
      modelVariant = row->modelVariant;
      radioType = row->radioType;
    }
    // Leaves before CommitModel, so the setup record stays as it was; the caller gets an empty
    // string.
    if (abortFlag) {
      RestoreRegion(window);
      return {};
    }
    if (!row) {
      RefuseModel(typed);
      continue;
    }
    RestoreRegion(window);
    CommitModel();
    DrawStatusLine();
    return model.shown;
  }
}

}  // namespace persprog
