/*
 * Puts the headless machine, the screen kit, the main windows and the editor's globals into one
 * known state before each test, and takes them down afterwards. SetUp starts the machine before
 * the kit and the kit before the windows, whose titles come from the message texts. Script feeds
 * keys to the code under test and AllKeysTaken checks how they were used, while GroupText and
 * GroupAttr read the result back from the screen.
 */
#include "kaltune/data/tests/editor_fixture.h"

#include "kaltune/data/channel_list.h"
#include "kaltune/data/editor_modes.h"
#include "kaltune/data/field_marks.h"
#include "kaltune/data/parameter_editor.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/screen/windows.h"
#include "pc/host/headless.h"
#include "pc/testing/headless_harness.h"

namespace kaltune::testing {

namespace ht = pc::testing;

MessageTexts EditorTexts() {
  MessageTexts texts = ScreenKitTexts();
  // Each choice list is one string of items of equal width, eight characters in 160 and seven in
  // 167, so the trailing blanks matter: cutting one shifts the items behind it. With a standard
  // map, insert leaves a number already present unchanged.
  texts.shortTexts.insert({
      {62, "Group zero"}, {63, "Group one"}, {64, "Group two"}, {65, "Group four"}, {66, "Channels"},
      {91, "Marking"}, {92, "List help"}, {112, "Set pool full"},
      {160, "Step 1  Step 2  Step 3  Step 3  "},
      {161, "None    Monitor Scan    Power   "},
      {162, "Off     Once    Twice   Thrice  Four    Five    Six     Endless "},
      {163, "ZVEI1ZVEI2ZVEI3CCIR EEA  EIA  DZVEIPZVEI"},
      {164, "Off     Own     Status  Auto    "},
      {165, "None  Digit1Digit2Digit3Digit4Digit5Last 2Last 3"},
      {166, "Off   Beep  Ring  Siren "},
      {167, "Off    On     "},
      {169, "Off    Key up Key dn Both   "},
      {170, "Manual Key    Timer  Any    "},
      {171, "Tone 1 Tone 2 Tone 3 Tone 4 Tone 5 Tone 6 Tone 7 Tone 8 "},
      {174, "Off    Scan   Prio 1 Prio 2 "},
      {178, "Low  High "},
      {180, "CarrierTone   "},
      {181, "ChannelLabel  "},
      {182, "Normal Dual   "},
      {183, "Off     Level 1 Level 2 Level 3 Level 4 Level 5 Level 6 Maximum "},
  });
  return texts;
}

void EditorTest::SetUp() {
  dir.Enter();
  ht::StartHeadless();
  StartScreenKit(EditorTexts());
  imageState = ImageState{};
  NewImage();
  LoadChannel(0);
  // Reset after the image and channel are loaded, so a test that finds it set knows the code under
  // test did it.
  imageState.redrawAllFields = false;
  // The windows as the main screen makes and shows them.
  MainWindows& m = mainWindows;
  m = MainWindows{};
  CreateWindow(0, 2, 38, 22, &m.group[0], MessageText(62));
  CreateWindow(41, 2, 37, 21, &m.group[1], MessageText(63));
  CreateWindow(2, 4, 38, 11, &m.group[2], MessageText(64));
  CreateWindow(4, 6, 38, 18, &m.group[3], MessageText(64));
  CreateWindow(43, 12, 37, 12, &m.group[4], MessageText(65));
  // Created but not displayed, unlike the groups: ChannelList shows this window itself.
  CreateWindow(0, 10, 38, 14, &m.channel, MessageText(66));
  // Window columns; the text starts at column 2, so these are text columns 3, 8, 13 and 24.
  DrawDividers(m.channel, {5, 10, 15, 26});
  for (Window* w : m.group) {
    w->attribute = listAttr;
    Display(w);
  }
  ReplaceHelp(80, 81);
  editorState = EditorState{};
  channelListState = ChannelListState{};
  markingMode = false;
  browsing = false;
  exitMode = kRunning;
  editing = true;
  lastKey = 0;
  fieldKeyDispatcher = nullptr;
}

void EditorTest::TearDown() {
  Deselect();
  fieldKeyDispatcher = nullptr;
  editing = false;
  CloseMessages();
  ht::StopHeadless();
  dir.Leave();
}

void EditorTest::Script(std::string_view keys) {
  while (!keys.empty()) {
    if (keys[0] == '{') {
      // Each '{' must have its '}'. For "{Esc}" end is 4, the name is the three characters from 1
      // on, and five characters are removed.
      size_t end = keys.find('}');
      ht::PushKey(keys.substr(1, end - 1));
      keys.remove_prefix(end + 1);
    } else {
      ht::PushText(keys.substr(0, 1));
      keys.remove_prefix(1);
    }
  }
}

// Both halves are needed: the first catches keys left over, the second a read that went past the
// script.
bool EditorTest::AllKeysTaken() { return pc::headless_control::PendingKeys() == 0 && !ht::KeysExhausted(); }

// Shown windows hold the screen underneath in their cells, so their text
// is read from the screen; a window the editor only selected is on the
// screen after Deselect too.
std::string EditorTest::GroupText(int group, int row, int column, int width) {
  Deselect();
  Window* w = mainWindows.group[group];
  // The position is a byte offset into an 80-column screen, two bytes a cell and 160 a row. For
  // group 1, created at (41, 2), text row 0 gives 4 counted from 0, and text column 0 gives 44
  // counted from 1; hence the + 1 on the row alone in the CharAt call.
  int screenRow = (w->position - kTextOriginOffset) / 160 + 2 + row;
  int screenCol = ((w->position - kTextOriginOffset) % 160) / 2 + 2 + column + 1;
  std::string text;
  for (int i = 0; i < width; ++i) text += static_cast<char>(ht::CharAt(screenRow + 1, screenCol + i));
  return text;
}

uint16_t EditorTest::GroupAttr(int group, int row, int column) {
  Deselect();
  Window* w = mainWindows.group[group];
  int screenRow = (w->position - kTextOriginOffset) / 160 + 2 + row;
  int screenCol = ((w->position - kTextOriginOffset) % 160) / 2 + 2 + column + 1;
  return ht::AttrAt(screenRow + 1, screenCol);
}

}  // namespace kaltune::testing
