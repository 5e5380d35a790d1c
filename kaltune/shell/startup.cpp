#include "kaltune/shell/startup.h"

#include "kaltune/data/radio_image.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/task_switcher.h"
#include "kaltune/screen/windows.h"
#include "kaltune/data/band_table.h"
#include "kaltune/config/config.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/shell/main_screen.h"
#include "kaltune/shell/read_backup.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/shell_hooks.h"
#include "kaltune/shell/status_bar.h"
#include "pc/crt.h"
#include "pc/dos_files.h"
#include "pc/machine.h"

namespace kaltune {


namespace {

constexpr const char* kCurrentDirConfig = ".\\KALTUNE.CFG";
constexpr const char* kStartMask = "*.DAT";
constexpr const char* kDataFileMask = "*.DAT";

// The notice window; made here rather than with the other windows so that
// a configuration that cannot be written at start can already be reported.
constexpr int kNoticeX = 12, kNoticeY = 8, kNoticeW = 50, kNoticeH = 13;

bool LoadMessageFile() {
  std::string beside = BesideProgram(pc::ParamStr(0), kMessageFileName);
  int count = kMessageIndexSize;
  if (LoadMessages(beside, &count) == kMessagesLoaded) return true;
  count = kMessageIndexSize;
  return beside != kMessageFileName && LoadMessages(kMessageFileName, &count) == kMessagesLoaded;
}

// What saves killed outright left behind: the configuration's and the
// data files' temporaries here and in the directory of the remembered mask
// (a save that fails or is cut short by a signal leaves nothing).
void RemoveStaleSaves() {
  pc::RemoveStaleTemporaries(kConfigFileName);
  pc::RemoveStaleTemporaries(kDataFileMask);
  std::string mask = config.rememberedMask;
  size_t end = mask.find_last_of(":\\/");
  if (end != std::string::npos) pc::RemoveStaleTemporaries(mask.substr(0, end + 1) + kDataFileMask);
}

// The file read, or empty when neither could be.
std::string ReadConfigFile() {
  if (ReadConfig(kCurrentDirConfig)) return kConfigFileName;
  std::string beside = BesideProgram(pc::ParamStr(0), kConfigFileName);
  if (ReadConfig(beside)) return beside;
  return "";
}

void ReadConfiguration() {
  std::string path = ReadConfigFile();
  SetBackupBeside(path);
  if (path.empty()) WriteConfig();  // the record is all zero after the failed reads
}

}  // namespace

std::string BesideProgram(std::string_view programPath, std::string_view fileName) {
  std::string path(programPath);
  size_t at = path.find(kProgramFileName);
  if (at != std::string::npos) return path.replace(at, std::string_view(kProgramFileName).size(), fileName);
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return std::string(fileName);
  return path.substr(0, slash + 1) + std::string(fileName);
}

void StartUnits() {
  config = ConfigState{};
  bandTable = BandTable{};
  mode300 = false;
  markingMode = false;
  ResetStatusClock();

  InitTasks();
  InitWindows();
  InitHelpLine(videoSegment);
  // The keyboard queue has nothing to do yet; InitKeyboard runs in Startup.
  if (shellHooks.initSerialDriver != nullptr) shellHooks.initSerialDriver();
  if (shellHooks.initPrinterDevice != nullptr) shellHooks.initPrinterDevice();
  if (shellHooks.initPrintSpooler != nullptr) shellHooks.initPrintSpooler();
}

bool Startup(std::string* displayError) {
  mode300 = pc::ParamCount() >= 1 && pc::ParamStr(1) == kMode300Switch;
  InitHelpLine(videoSegment);
  escPressed = false;
  CloseNotice();
  if (!LoadMessageFile()) {
    pc::StdOutWrite(kMessageFileMissing);
    return false;
  }
  std::string error;
  if (!pc::OpenDisplay(&error)) {
    if (displayError) *displayError = error;
    return false;
  }
  imageState.layout = ImageLayout{28, 18, 14};
  pc::crt::ClrScr();
  DrawStatusBar();
  NewImage();
  config.rememberedMask = kStartMask;
  InitKeyboard();
  CreateWindow(kNoticeX, kNoticeY, kNoticeW, kNoticeH, &noticeWindow, MessageText(kNoticeTitleMessage));
  LoadBandTable();
  markingMode = false;
  ReadConfiguration();
  config.rememberedMask = DataMask();
  RemoveStaleSaves();
  return true;
}

bool StartupForJob(std::string* configPath) {
  mode300 = pc::ParamCount() >= 1 && pc::ParamStr(1) == kMode300Switch;
  if (!LoadMessageFile()) return false;
  imageState.layout = ImageLayout{28, 18, 14};
  NewImage();
  LoadBandTable();
  *configPath = ReadConfigFile();
  SetBackupBeside(*configPath);
  return true;
}

void Shutdown() {
  if (config.configChanged) WriteConfig();
  RestoreYieldVector();
  HideTop();
  pc::crt::ClrScr();
}

}  // namespace kaltune
