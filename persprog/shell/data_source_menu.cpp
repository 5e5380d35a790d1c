#include "persprog/shell/data_source_menu.h"

#include <cstring>
#include <string>

#include "pc/crt.h"
#include "persprog/link/transfer.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/personality/listing.h"
#include "persprog/personality/options_editor.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/shell/action_menu.h"
#include "persprog/shell/backup.h"
#include "persprog/shell/channel_file.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace persprog {

namespace crt = pc::crt;

namespace {

enum SourceRow { kRowReadEeprom = 1, kRowReadFile = 2, kRowStartEmpty = 3, kRowExit = 4 };

// What the job keeps of the run while a channel file brings its own
// settings.
static struct {
  int16_t portIndex = 0;
  bool snowCheck = false;
  std::string backupProblem;  // shown on row 25 once the listing is drawn
} job;

int PickSource() {
  crt::GotoXY(10, 5);
  crt::Write("Select data source");
  menuItems[1] = "1:  Read Eeprom";
  menuItems[2] = "2:  Read File";
  menuItems[3] = "3:  Write to Eeprom";
  menuItems[4] = "4:  Exit";
  ScreenRegion* box = nullptr;
  int choice = PickMenu(kColumnCentre, 9, 25, 4, 1, menuItems, box, DoubleFrame);
  DiscardRegion(box);
  return choice;
}

void StartEmpty() {
  ClearBody();
  DrawHeader();
  memset(channelFileRecord.bytes.data() + kCfImage, 0xFF, kCfImageSize);
  fileInfo.clear();
  DrawHeader();
}

// False when the chooser was left with Esc.
bool LoadFromFile() {
  ClearBody();
  LoadChannelFile(kPortCount);
  DrawHeader();
  if (abortFlag) return false;
  setupRecord = ChannelFileHead(channelFileRecord);
  UnpackSetup();
  portIndex = job.portIndex;
  snowCheck = job.snowCheck;
  fileInfo = ChannelFileInfo(channelFileRecord);
  modelNumber = GetPString(setupRecord.bytes.data(), kSetupModelNumber, kSetupModelNumberMax);
  DrawHeader();
  return true;
}

// False when the box did not deliver the image.
bool ReadFromRadio() {
  fileInfo = kNoFileInformation;
  crt::GotoXY(1, kDiagnosticsRow);
  crt::ClrEol();
  PreparePort();
  ReadImage();
  if (abortFlag) return false;
  job.backupProblem = BackupAfterRead();
  return true;
}

// A whole image from a file or a blank one: everything is sent on a write.
void TakeRecordImage() {
  memcpy(RawImage.data(), channelFileRecord.bytes.data() + kCfImage, kCfImageSize);
  channelChanged.fill(true);
}

// The file-information box; false on Esc. One character or none keeps
// the old text.
bool AskFileInformation() {
  ScreenRegion* box = nullptr;
  std::string text = InputBox(kColumnCentre, 10, 70, " Enter File Information, <CR> to leave", savedCursorShape, box,
                              DoubleFrame, ' ', '~', false, abortFlag);
  savedCursorShape = HideCursor();
  RestoreRegion(box);
  if (abortFlag) return false;
  if (text.size() > 1) fileInfo = text;
  ShowFileInformation(fileInfo);
  return true;
}

// "Checksum error on channel 3", "Checksum errors on channels 2 9 16".
std::string ChecksumErrorText(uint16_t mismatches) {
  std::string channels;
  int count = 0;
  for (int c = 1; c <= kChannelCount; ++c) {
    if (!(mismatches >> (c - 1) & 1)) continue;
    channels += " " + std::to_string(c);
    ++count;
  }
  return count == 1 ? "Checksum error on channel" + channels : "Checksum errors on channels" + channels;
}

// A radio may hold channels written by other equipment, so a checksum
// that does not match is shown, never refused: the user learns which
// channels to look at, closes the box and the job goes on.
void ReportChecksumErrors() {
  uint16_t mismatches = ChecksumMismatches();
  if (mismatches == 0) return;
  AttentionChime();
  ScreenRegion* message = nullptr;
  ScreenRegion* prompt = nullptr;
  MessageBox(kColumnCentre, 8, ChecksumErrorText(mismatches), message, DoubleFrame);
  MessageBox(kColumnCentre, 11, " Any key to continue.. ", prompt, DoubleFrame);
  if (crt::ReadKey() == 0) crt::ReadKey();
  RestoreRegion(prompt);
  RestoreRegion(message);
}

}  // namespace

void DataSourceMenu() {
  UnpackSetup();
  crt::GotoXY(1, kModelRow);
  crt::WriteLn(RuleLine());
  CenterText(kModelRow, modelNumber);
  job.portIndex = portIndex;
  job.snowCheck = snowCheck;
  job.backupProblem.clear();
  ClearBody();

  int source = PickSource();
  if (source == kEscResult || source == kRowExit) return;
  if (source == kRowStartEmpty) StartEmpty();
  if (source == kRowReadFile && !LoadFromFile()) return;
  SetFrequencyPlan();
  if (source == kRowReadEeprom) {
    if (!ReadFromRadio()) return;
  } else {
    TakeRecordImage();
  }
  UnpackImage();
  ShowFileInformation(fileInfo);
  PersonalityListing();
  // Over the radio line, which the next listing brings back.
  ShowBackupProblem(job.backupProblem);
  if (source == kRowReadEeprom) ReportChecksumErrors();
  FixBandFlag();
  CheckFlagsForType();

  for (;;) {
    OptionsEditor();
    if (abortFlag) return;
    PersonalityListing();
    if (!AskFileInformation()) return;
    if (ActionMenu() == JobNext::endJob) return;
  }
}

}  // namespace persprog
