#include "kaltune/screen/keyboard.h"

#include <algorithm>
#include <string>

#include "kaltune/screen/task_switcher.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "pc/bios_keyboard.h"

namespace kaltune {

bool escPressed = false;

namespace {

constexpr int kQueueSize = 64;
constexpr uint16_t kQueueEmpty = 256;

struct {
  uint16_t queue[kQueueSize] = {};
  int readIndex = 0;
  int writeIndex = 0;  // equal indexes: empty
  bool helpWindowActive = false;
  Window* helpWindow = nullptr;
} kb;

void FileKey(uint16_t code) {
  int next = (kb.writeIndex + 1) % kQueueSize;
  if (next == kb.readIndex) return;  // full: GetKey takes keys as they come, so never in use
  kb.queue[kb.writeIndex] = code;
  kb.writeIndex = next;
}

uint16_t TakeKey() {
  if (kb.readIndex == kb.writeIndex) return kQueueEmpty;
  uint16_t code = kb.queue[kb.readIndex];
  kb.readIndex = (kb.readIndex + 1) % kQueueSize;
  return code;
}

constexpr uint16_t kNoKeyCode = 256;

// The key's one-byte code. An extended key whose scan code is 128 or more
// (F11, F12, Ctrl and Alt with the cursor keys) has no such code: 128 + scan
// would wrap into the characters and turn Ctrl-Up into Enter or Alt-Left
// into Esc, so those keys give kNoKeyCode and are dropped.
uint16_t KeyCode(uint16_t biosKey) {
  uint8_t character = static_cast<uint8_t>(biosKey & 0xFF);
  if (character != 0) return character;
  uint16_t code = static_cast<uint16_t>(kKeyExtended + (biosKey >> 8));
  return code <= 0xFF ? code : kNoKeyCode;
}

}  // namespace

void InitKeyboard() {
  kb.readIndex = kb.writeIndex = 0;
  kb.helpWindowActive = false;
  CreateWindow(kHelpWindowX, kHelpWindowY, kHelpWindowW, kHelpWindowH, &kb.helpWindow,
               MessageText(kHelpWindowTitleMessage));
}

Window* HelpWindow() { return kb.helpWindow; }

void PollKeyboard() {
  if (!pc::BiosKeyAvailable()) return;
  uint16_t code = KeyCode(pc::BiosReadKey());
  if (code == kNoKeyCode) return;
  if (code == kKeyEsc) escPressed = true;
  if (code == kKeyTab) {
    CycleHelp();
  } else if (code == kKeyF1 && !kb.helpWindowActive) {
    ShowHelpWindow();
  } else {
    FileKey(code);
  }
}

uint8_t GetKey() {
  uint16_t code;
  do {
    if (pc::BiosKeyAvailable()) PollKeyboard();
    code = TakeKey();
    Yield();
  } while (code == kQueueEmpty);
  return static_cast<uint8_t>(code);
}

void RenderLongText(std::string_view text) {
  Window* top = TopWindow();
  const size_t columns = static_cast<size_t>(top->width - 4);
  const int lastRow = top->height - 4;
  size_t p = 0;
  int row = 0;
  while (p < text.size() && row <= lastRow) {
    std::string piece(text.substr(p, columns));
    piece.resize(columns, ' ');
    size_t blank = piece.find_last_of(' ');
    size_t length = blank != std::string::npos && blank > 0 ? blank : columns;
    std::string line = piece.substr(0, length);
    p += length;
    size_t firstText = line.find_first_not_of(' ');
    line.erase(0, firstText == std::string::npos ? line.size() : firstText);
    PutText(0, row, static_cast<int>(columns), line);
    ++row;
  }
  for (; row <= lastRow; ++row) PutText(0, row, static_cast<int>(columns), "");
}

void ShowHelpWindow() {
  bool escBefore = escPressed;  // the Esc that closes the help belongs to it alone
  kb.helpWindowActive = true;
  PushCursor(false);
  Display(kb.helpWindow);
  PushHelp(kHelpWindowHelpLine, kHelpWindowHelpLine);
  LoadLongText(HelpTopic());
  RenderLongText(LongText());
  FreeLongText();
  while (GetKey() != kKeyEsc) {
  }
  PopHelp();
  HideTop();
  PopCursor();
  kb.helpWindowActive = false;
  escPressed = escBefore;
}

}  // namespace kaltune
