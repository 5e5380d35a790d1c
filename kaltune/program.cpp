#include "kaltune/program.h"

#include <cstdio>
#include <string>

#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/task_switcher.h"
#include "kaltune/screen/windows.h"
#include "kaltune/shell/help_line.h"
#include "kaltune/shell/messages.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/video.h"

// A first start-up of the screen kit: the message file, the status bar with
// a clock kept by the background task, and a setup window whose fields are
// edited with the entry routines (values kept in memory only).
namespace kaltune {
namespace {

constexpr int kTitleMessage = 10;
constexpr int kStartWindowTitle = 60, kStartWindowText = 50;
constexpr int kSetupWindowTitle = 13, kSetupLabels = 39, kSetupHelpLine = 84, kSetupHelpTopics = 480;
constexpr int kBaseHelpFirst = 80, kBaseHelpLast = 81;
constexpr int kToneChoices = 23, kPortChoices = 21;
constexpr int kValueColumn = 19;  // right of the divider at window column 20
constexpr int kFields = 4;

struct {
  Window* startWindow = nullptr;
  Window* setupWindow = nullptr;
  std::string number = "0";
  std::string name;
  int toneDisplay = 0;
  int comPort = 0;
  int lastSecond = -1;
} app;

std::string TwoDigits(int value) {
  char text[4];
  snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// One pass: the clock on the status bar when the second changed.
void BackgroundTask() {
  for (;;) {
    pc::DosTime now = pc::GetTime();
    if (now.second != app.lastSecond) {
      app.lastSecond = now.second;
      StatusText(71, 8, TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second));
    }
    Yield();
  }
}

void ClearScreen() {
  uint8_t* video = pc::VideoMemory();
  for (int i = 0; i < pc::kVideoBytes; i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
}

bool LoadMessageFile() {
  int count = kMessageIndexSize;
  int result = LoadMessages("", &count);  // beside the program
  if (result == kMessageFileNotOpened) {
    count = kMessageIndexSize;
    result = LoadMessages("KALTUNE.MSG", &count);  // the current directory
  }
  return result == kMessagesLoaded;
}

void EditField(int field) {
  static const CharSet digits = CharsOf("0123456789");
  static const CharSet printable = CharRange(32, 128);
  switch (field) {
    case 0: LineInput(kValueColumn, 0, 5, digits, &app.number); break;
    case 1: LineInput(kValueColumn, 1, 41, printable, &app.name); break;
    case 2: ChoiceInput(kValueColumn, 2, 10, MessageText(kToneChoices), ChoiceExitKeys(), &app.toneDisplay); break;
    case 3: ChoiceInput(kValueColumn, 3, 4, MessageText(kPortChoices), ChoiceExitKeys(), &app.comPort); break;
  }
}

void SetupFields() {
  PushHelp(kSetupHelpLine, kSetupHelpLine);
  Display(app.setupWindow);
  app.setupWindow->attribute = setupAttr;
  editing = false;
  for (int field = kFields - 1; field >= 0; --field) {
    if (field < 2) PutText(kValueColumn, field, 42, field == 0 ? app.number : app.name);
    else EditField(field);
  }
  editing = true;
  int field = 0;
  for (;;) {
    SetHelpTopic(kSetupHelpTopics + field);
    escPressed = false;
    EditField(field);
    if (lastKey == kKeyEsc) break;
    if (lastKey == kKeyUp) field = (field + kFields - 1) % kFields;
    else if (lastKey == kKeyEnter || lastKey == kKeyDown) field = (field + 1) % kFields;
  }
  HideTop();
  PopHelp();
}

}  // namespace
}  // namespace kaltune

int KaltuneMain(int argc, char** argv) {
  using namespace kaltune;
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) {
    fprintf(stderr, "kaltune: %s\n", error.c_str());
    return 1;
  }
  InitTasks();
  InitWindows();
  InitHelpLine(videoSegment);
  escPressed = false;
  CloseNotice();
  if (!LoadMessageFile()) {
    pc::StdOutWrite("Fatal Error: Message file not found");
    RestoreYieldVector();
    pc::StopMachine();
    return 0;
  }
  ClearScreen();
  StatusText(0, 80, "");
  StatusText(1, 30, MessageText(kTitleMessage));
  InitKeyboard();
  CreateWindow(0, 2, 38, 10, &app.startWindow, MessageText(kStartWindowTitle));
  DrawDividers(app.startWindow, {17});
  CreateWindow(12, 8, 50, 13, &noticeWindow, MessageText(kNoticeTitleMessage));
  CreateWindow(12, 4, 65, 12, &app.setupWindow, MessageText(kSetupWindowTitle));
  DrawDividers(app.setupWindow, {20});
  WinWrite(app.setupWindow, MessageText(kSetupLabels));
  StartTask(20000, BackgroundTask);

  PushCursor(false);
  ReplaceHelp(kBaseHelpFirst, kBaseHelpLast);
  Display(app.startWindow);
  app.startWindow->attribute = listAttr;
  WinWrite(app.startWindow, MessageText(kStartWindowText));
  SetupFields();
  PopCursor();

  RestoreYieldVector();
  HideTop();
  ClearScreen();
  CloseMessages();
  pc::StopMachine();
  return 0;
}
