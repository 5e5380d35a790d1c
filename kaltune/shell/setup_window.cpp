#include "kaltune/shell/setup_window.h"

#include <string>

#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/config/config.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/shell/main_screen.h"
#include "kaltune/messages/messages.h"
#include "pc/serial_ports.h"

namespace kaltune {

namespace {

enum class FieldKind { number, text, choice };

struct SetupField {
  FieldKind kind;
  int offset;   // in the configuration record
  int width;    // characters, or the item width of a choice
  int message;  // choice list
};

// The index is the window row and also selects the help topic, so row 3 has topic 483; reordering
// the fields means reordering the labels and topics too.
constexpr SetupField kFields[kSetupFields] = {
    {FieldKind::number, kCfgSetupNumber, kSetupNumberDigits, 0},
    {FieldKind::text, kCfgSetupText, kConfigTextChars, 0},
    {FieldKind::choice, kCfgToneDisplay, 10, 23},
    {FieldKind::choice, kCfgComPort, 4, 21},
    {FieldKind::choice, kCfgPrinterPort, 4, 22},
    {FieldKind::text, kCfgReportHeader1, kConfigTextChars, 0},
    {FieldKind::text, kCfgReportHeader2, kConfigTextChars, 0},
    {FieldKind::text, kCfgReportHeader3, kConfigTextChars, 0},
    {FieldKind::text, kCfgReportHeader4, kConfigTextChars, 0},
};

// Five digits reach 99999; the stored word holds at most 65535.
uint16_t NumberOf(const std::string& digits) {
  unsigned long value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned long>(c - '0');
  // Without the limit the cast would wrap, 70000 becoming 4464. An empty text gives 0.
  return static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value);
}

std::string FieldText(const SetupField& field) {
  if (field.kind == FieldKind::number) return std::to_string(SetupNumber());
  return ConfigString(field.offset, field.width);
}

void StoreFieldText(const SetupField& field, const std::string& text) {
  if (field.kind == FieldKind::number) SetSetupNumber(NumberOf(text));
  else SetConfigString(field.offset, field.width, text);
}

// The text columns of the setup window (65 wide: frame and margin on each
// side).
constexpr int kSetupTextColumns = 61;

// Beside the port its host device, where the whole path fits the row (a
// part of one would name another device); blank while the port is chosen,
// when it may be about to change.
void ShowPortDevice(const SetupField& field, int row, bool choosing) {
  int column = kSetupValueColumn + field.width;
  int room = kSetupTextColumns - column;
  std::string note = "  " + pc::PortDevicePath((ConfigByte(kCfgComPort) & 1) + 1);
  PutText(column, row, room, choosing || static_cast<int>(note.size()) > room ? "" : note);
}

// Shows the field (not editing) or edits it; lastKey says how it ended.
void RunField(int row) {
  const SetupField& field = kFields[row];
  if (field.kind == FieldKind::choice) {
    bool port = field.offset == kCfgComPort;
    if (port) ShowPortDevice(field, row, editing);
    int index = ConfigByte(field.offset);
    ChoiceInput(kSetupValueColumn, row, field.width, MessageText(field.message), ChoiceExitKeys(), &index);
    SetConfigByte(field.offset, static_cast<uint8_t>(index));
    if (port) ShowPortDevice(field, row, false);
    return;
  }
  std::string text = FieldText(field);
  if (!editing) {
    PutText(kSetupValueColumn, row, field.width + 1, text);
    return;
  }
  CharSet allowed = field.kind == FieldKind::number ? CharRange('0', '9') : CharRange(32, 128);
  LineInput(kSetupValueColumn, row, field.width, allowed, &text);
  if (!escPressed) StoreFieldText(field, text);
}

}  // namespace

void SetupWindow() {
  PushHelp(kSetupHelpLine, kSetupHelpLine);
  Display(mainWindows.setup);
  mainWindows.setup->attribute = setupAttr;

  editing = false;
  // Bottom up, so the last field shown is row 0, where editing starts.
  for (int row = kSetupFields - 1; row >= 0; --row) RunField(row);
  editing = true;

  int row = 0;
  for (;;) {
    SetHelpTopic(kSetupHelpTopics + row);
    // Cleared for each field, so that an Esc from earlier cannot make RunField drop this edit.
    escPressed = false;
    RunField(row);
    if (lastKey == kKeyEsc) break;
    if (lastKey == kKeyUp) row = row == 0 ? kSetupFields - 1 : row - 1;
    else if (lastKey == kKeyEnter || lastKey == kKeyDown) row = row == kSetupFields - 1 ? 0 : row + 1;
  }

  HideTop();
  PopHelp();
  config.rememberedMask = DataMask();
  // Shutdown writes the configuration only when this flag is set.
  config.configChanged = true;
}

}  // namespace kaltune
