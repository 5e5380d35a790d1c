#include "kaltune/shell/file_dialog.h"

#include <string>

#include "kaltune/config/config.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/parameter_editor.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/windows.h"
#include "kaltune/shell/command_keys.h"
#include "kaltune/shell/data_files.h"
#include "kaltune/shell/file_picker.h"
#include "pc/dos_files.h"

namespace kaltune {

namespace {

constexpr int kLabelWidth = 30;
constexpr int kEntryColumn = 10, kEntryCells = 40;
constexpr uint16_t kPlainAttr = 0x0700;

CharSet NameCharacters() { return CharsOf("*.0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_"); }

bool HasStar(std::string_view name) { return name.find('*') != std::string_view::npos; }

int ReasonMessage(int result) {
  switch (result) {
    case pc::kIoFileNotFound: return kLoadNotFoundMessage;
    case pc::kIoPathNotFound: return kLoadNoFolderMessage;
    case pc::kIoAccessDenied: return kLoadDeniedMessage;
    case kDataFileTooShort: return kLoadTooShortMessage;
    case kDataFileTooLong: return kLoadTooLongMessage;
    default: return kLoadDiskErrorMessage;
  }
}

// Asks for the name until Enter or Esc; the name, and for load the picker.
std::string AskName(bool load) {
  std::string name;
  uint8_t key = 0;
  do {
    name = config.rememberedMask.substr(0, kFileNameChars);
    PutText(kEntryColumn, 0, kEntryCells, "");
    LineInput(kEntryColumn, 0, kFileNameChars, NameCharacters(), &name);
    key = lastKey;
    if (escPressed) break;
    if (load) {
      config.rememberedMask = name;
      RememberMask();
      if (key == kKeyF3) name = kAllDataFiles;
      if (HasStar(name)) {
        name = FilePicker(name);
        key = kKeyEnter;  // the picker ends only on Enter or a cancel
      }
      if (!escPressed) config.rememberedMask = name;
    } else {
      config.rememberedMask = name;
    }
  } while (key != kKeyEnter && !escPressed);
  return name;
}

void Save(const std::string& name) {
  if (name.empty()) {
    Notice(MessageText(kNoSaveNameMessage), 1);
    return;
  }
  if (SaveDataFile(name) != pc::kIoOk) Notice(std::string(MessageText(kSaveFailedMessage)) + name, 1);
}

}  // namespace

void ReportLoad(std::string_view name, int result, bool damaged) {
  if (result == pc::kIoOk) {
    if (damaged) Notice(MessageText(kLoadDamagedMessage), 1);
    return;
  }
  std::string text(MessageText(kLoadFailedFirst));
  text += name;
  text += MessageText(kLoadFailedLast);
  if (result == 1) {  // what the system always said for it
    Notice(text, 1);
    return;
  }
  Notice(text, 0);
  Notice(MessageText(ReasonMessage(result)), 1);
}

bool FileDialog(bool load) {
  Window* window = mainWindows.fileName;
  Display(window);
  PutText(0, 0, kLabelWidth, MessageText(kFileNameLabelMessage));
  PushHelp(load ? kLoadHelpLine : kSaveHelpLine, load ? kLoadHelpLine : kSaveHelpLine);
  std::string name = AskName(load);
  window->attribute = kPlainAttr;
  PopHelp();
  HideTop();
  if (escPressed) return false;
  if (!load) {
    Save(name);
    return false;
  }
  bool damaged = false;
  int result = LoadDataFile(name, &damaged);
  ReportLoad(name, result, damaged);
  return result == pc::kIoOk;
}

void LoadCommand() {
  if (!StoreCurrentChannel()) return;
  // Loaded or not, the editor goes on at channel 1 with the working copies
  // taken afresh: the screen must show them.
  RequestRedraw();
  bool packed = PackFrequencies(0) == kPackOk;
  bool loaded = FileDialog(true);
  if (packed || loaded) {
    BandAfterLoad();
    return;
  }
  // Frequencies that cannot be coded are only in the frequency table: the
  // image still holds the ones packed before, and decoding those would
  // throw away every frequency entered since. The editor starts again at
  // channel 0, as after any load dialog, with the table and band kept.
  imageState.currentChannel = 0;
  if (ChannelCount() >= 1) LoadChannel(0);
  else LoadWorkingHeader();
}

void SaveFileDialog() { FileDialog(false); }

}  // namespace kaltune
