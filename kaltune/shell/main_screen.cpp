/*
 * Builds the program's screen and runs it until the user leaves. The windows come from one table,
 * four of the field groups are filled from ranges of message numbers, and control then passes to
 * the parameter editor hook or, when that is null, to a plain key loop. In that loop each key goes
 * through DispatchFieldKey, which may put up the exit question. exitMode ties the parts together:
 * the loop ends once it is kLeaveNow.
 */
#include "kaltune/shell/main_screen.h"

#include <string>

#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/task_switcher.h"
#include "kaltune/shell/command_keys.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/shell_hooks.h"
#include "kaltune/shell/status_bar.h"
#include "pc/bios_keyboard.h"

namespace kaltune {

namespace {

struct WindowPlan {
  Window** window;
  int x, y, w, h;
  int title;
  int dividers[4];  // window columns; 0 ends the list
};

// Names of the parameters listed in the field-group windows 0 to 3.
struct NameRange {
  int first, last;
};
// Both ends count, so 260 to 278 is 19 names. Each of these windows is three rows higher than its
// list is long (19 in 22, 18 in 21, 8 in 11, 15 in 18), so change a range and its height together.
constexpr NameRange kGroupNames[4] = {{260, 278}, {279, 296}, {297, 304}, {305, 319}};

const std::string kClearWindow = "\x1b*";

void WriteNames(Window* window, NameRange names) {
  Display(window);
  for (int n = names.first; n <= names.last; ++n) WinWrite(window, "\r\n" + std::string(MessageText(n)));
}

bool IsExitAnswer(uint8_t character) {
  return character == kKeyEsc || character == 'n' || character == 'N' || character == 'y' || character == 'Y';
}

// Until the parameter editor is part of the program: keys go straight to
// the dispatcher, as the editor hands them over after each field.
void EditorlessLoop() {
  ReplaceHelp(kEditorHelpFirst, kEditorHelpLast);
  while (exitMode != kLeaveNow) DispatchFieldKey(GetKey());
}

}  // namespace

void CreateMainWindows() {
  MainWindows& m = mainWindows;
  const WindowPlan plans[] = {
      {&m.start, 0, 2, 38, 10, 60, {17}},
      {&m.spare, 0, 13, 38, 11, 61, {23}},
      {&m.group[0], 0, 2, 38, 22, 62, {25}},
      {&m.group[1], 41, 2, 37, 21, 63, {25}},
      {&m.group[2], 2, 4, 38, 11, 64, {26}},
      {&m.group[3], 4, 6, 38, 18, 64, {26}},
      {&m.group[4], 43, 12, 37, 12, 65, {24}},
      {&m.channel, 0, 10, 38, 14, 66, {5, 10, 15, 26}},
      {&m.setup, 12, 4, 65, 12, 13, {20}},
      {&m.fileName, 12, 5, 60, 5, 14, {0}},
      {&m.fileList, 14, 7, 50, 13, 15, {0}},
      {&m.deleteQuestion, 16, 9, 48, 5, 16, {0}},
  };
  for (const WindowPlan& plan : plans) {
    CreateWindow(plan.x, plan.y, plan.w, plan.h, plan.window, MessageText(plan.title));
    for (int column : plan.dividers) {
      // Entries left out of an initializer are zero, so {17} stops after one column; the channel
      // window fills all four and ends with the array.
      if (column == 0) break;
      DrawDividers(*plan.window, {column});
    }
  }
}

void MainScreen() {
  CreateMainWindows();
  StartTask(kBackgroundStackBytes, BackgroundTask);
  exitMode = kRunning;
  MainWindows& m = mainWindows;
  // This list copies the pointers, so it must come after CreateMainWindows has set them.
  for (Window* window : {m.group[0], m.group[1], m.group[2], m.group[3], m.group[4], m.start, m.setup})
    window->attribute = listAttr;

  PushCursor(false);
  Display(m.start);
  WinWrite(m.start, MessageText(kStartTextMessage));
  for (int g = 0; g < 4; ++g) WriteNames(m.group[g], kGroupNames[g]);
  Display(m.group[4]);
  WinWrite(m.group[4], MessageText(kGroup4TextMessage));
  // Written without Display: SetupWindow brings the window up later and adds the values.
  WinWrite(m.setup, MessageText(kSetupLabelsMessage));

  if (shellHooks.parameterEditor != nullptr) shellHooks.parameterEditor();
  else EditorlessLoop();
  PopCursor();
}

void DispatchFieldKey(uint8_t key) {
  CommandKey(key);
  if (exitMode == kExitAsked) ExitQuestion();
}

void ExitQuestion() {
  Display(noticeWindow);
  WinWrite(noticeWindow, kClearWindow + std::string(MessageText(kExitQuestionMessage)));
  PushHelp(kExitQuestionHelpLine, kExitQuestionHelpLine);
  PushCursor(true);
  uint8_t answer = 0;
  for (;;) {
    // Polling instead of a blocking read lets Yield run the background task, so the clock and
    // printing go on while the question stands.
    if (pc::BiosKeyAvailable()) {
      answer = static_cast<uint8_t>(pc::BiosReadKey() & 0xFF);
      if (IsExitAnswer(answer)) break;
    } else {
      Yield();
    }
  }
  PopCursor();
  PopHelp();
  HideTop();
  // A refusal must also replace kExitAsked, or DispatchFieldKey would ask again after the next
  // key.
  exitMode = answer == 'y' || answer == 'Y' ? kLeaveNow : kRunning;
}

}  // namespace kaltune
