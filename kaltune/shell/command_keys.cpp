#include "kaltune/shell/command_keys.h"

#include "kaltune/data/parameter_editor.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/config/config.h"
#include "kaltune/shell/main_screen.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/setup_window.h"
#include "kaltune/shell/shell_hooks.h"

namespace kaltune {

ShellHooks shellHooks;

namespace {

void MoveField(int delta) {
  if (shellHooks.moveField != nullptr) shellHooks.moveField(delta);
}

void MoveGroup(int delta) {
  if (shellHooks.moveGroup != nullptr) shellHooks.moveGroup(delta);
}

void SetAllMarks(bool on) {
  if (shellHooks.setAllMarks != nullptr) shellHooks.setAllMarks(on);
}

void Navigate(uint8_t key) {
  switch (key) {
    case kKeyEnter:
    case kKeyDown: MoveField(+1); break;
    case kKeyUp: MoveField(-1); break;
    case kKeyHome: MoveField(-kStepToEnd); break;
    case kKeyEnd: MoveField(+kStepToEnd); break;
    case kKeyPgUp: MoveGroup(-1); break;
    case kKeyPgDn: MoveGroup(+1); break;
    case kKeyEsc: exitMode = kExitAsked; break;
    case kKeyAltX: exitMode = kLeaveNow; break;
    case kKeyAltW: WriteConfig(); break;
    default: break;
  }
}

// A command that works on the whole image: store, run, reload the channel.
// The command may load every channel in turn (the report does), so the
// editor's channel is taken before it runs.
void StoreRunReload(void (*command)()) {
  if (command == nullptr || !StoreCurrentChannel()) return;
  uint16_t current = imageState.currentChannel;
  command();
  LoadChannel(current);
}

void SaveFile() {
  if (shellHooks.saveFileDialog == nullptr || !StoreCurrentChannel()) return;
  // Frequencies that cannot be coded would leave the file with the old
  // ones: nothing is saved then.
  if (shellHooks.packFrequencies != nullptr && shellHooks.packFrequencies(0) != 0) {
    Notice(MessageText(kUnpackableSaveMessage), 1);
    return;
  }
  shellHooks.saveFileDialog();  // StoreChannel kept the working copies valid
}

void ReadFromDevice() {
  if (shellHooks.readFromDevice == nullptr || !StoreCurrentChannel()) return;
  shellHooks.readFromDevice();
  imageState.currentChannel = 0;
  // An image without channels still has its own header: the editor must
  // not go on with the last one, which the next store would write over it.
  if (ChannelCount() >= 1) LoadChannel(0);
  else LoadWorkingHeader();
}

void RunFunctionKey(uint8_t key) {
  switch (key) {
    case kKeyF2: SaveFile(); break;
    case kKeyF3:
      if (shellHooks.loadCommand != nullptr) shellHooks.loadCommand();
      break;
    case kKeyF4:
      if (markingMode) SetAllMarks(true);
      else NewImage();
      break;
    case kKeyF5:
      if (markingMode) {
        SetAllMarks(false);
      } else {
        StoreRunReload(shellHooks.writeToDevice);
        RequestRedraw();  // a write stamps today's date into the header
      }
      break;
    case kKeyF6:
      if (markingMode) {
        if (shellHooks.toggleMark != nullptr) shellHooks.toggleMark();
      } else {
        ReadFromDevice();
      }
      break;
    case kKeyF7:
      if (shellHooks.channelList != nullptr) shellHooks.channelList();
      break;
    case kKeyF8: StoreRunReload(shellHooks.printReport); break;
    case kKeyF9:
      if (shellHooks.setMarkingMode != nullptr) shellHooks.setMarkingMode(!markingMode);
      break;
    case kKeyF10: SetupWindow(); break;
    default: break;
  }
}

}  // namespace

bool StoreCurrentChannel() {
  if (StoreChannel(imageState.currentChannel) == StoreResult::ok) return true;
  Notice(MessageText(kSetPoolFullMessage), 1);
  return false;
}

void CommandKey(uint8_t key) {
  if (shellHooks.clearTransferResult != nullptr) shellHooks.clearTransferResult();
  if (shellHooks.tellLostReport != nullptr) shellHooks.tellLostReport();
  Navigate(key);
  RunFunctionKey(key);
}

}  // namespace kaltune
