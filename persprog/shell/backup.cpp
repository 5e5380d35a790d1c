/*
 * Packs the shared settings and the bytes in RawImage into a channel file record and stores it
 * under a dated, numbered name. A failed save comes back as a result code, which BackupAfterRead
 * turns into text for ShowBackupProblem. PackImage is not called here, so edits not yet packed
 * into RawImage are missing from the record.
 */
#include "persprog/shell/backup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/backup_file.h"
#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/dos_files.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"
#include "persprog/personality/image.h"
#include "persprog/shell/channel_file.h"

namespace persprog {

namespace {

std::string TwoDigits(int n) {
  char text[4];
  // The remainder cuts a full year to its last two digits: 1992 gives "92", 5 gives "05".
  snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

std::string InfoText(const pc::DosDate& date, const pc::DosTime& time) {
  std::string info = "Read from radio " + TwoDigits(date.day) + "-" + TwoDigits(date.month) + "-" +
                     TwoDigits(date.year) + " " + TwoDigits(time.hour) + ":" + TwoDigits(time.minute) +
                     ", model " + modelNumber;
  // An overlong text loses its end, so the model number is cut before the date.
  if (info.size() > kFileInfoMax) info.resize(kFileInfoMax);
  return info;
}

}  // namespace

std::string ReadFromRadioInfo() { return InfoText(pc::GetDate(), pc::GetTime()); }

ChannelFileRecord RecordOfWorkingImage(const std::string& info) {
  // Must come before SetChannelFileHead, which takes the head from setupRecord.
  PackSetup();
  ChannelFileRecord record;
  SetChannelFileHead(record, setupRecord);
  memcpy(record.bytes.data() + kCfImage, RawImage.data(), kCfImageSize);
  SetChannelFileInfo(record, info);
  return record;
}

std::string BackupFolder() { return pc::NumberedFileFolder(kBackupVariable, kBackupFolder); }

BackupOutcome SaveBackup() {
  BackupOutcome outcome;
  std::string folder = BackupFolder();
  if (folder.empty()) {
    outcome.off = true;
    return outcome;
  }
  // Read once, so the file name and the information text carry the same date.
  pc::DosDate date = pc::GetDate();
  pc::DosTime time = pc::GetTime();
  ChannelFileRecord record = RecordOfWorkingImage(InfoText(date, time));
  outcome.ioResult = pc::SaveNumberedFile(folder, pc::DayPrefix(date), ".CHN",
                                          std::vector<uint8_t>(record.bytes.begin(), record.bytes.end()), &outcome.path);
  return outcome;
}

std::string BackupAfterRead() {
  BackupOutcome outcome = SaveBackup();
  if (outcome.off || outcome.ioResult == 0) return "";
  return "Backup not saved: " + outcome.path + ": " + pc::IoResultText(outcome.ioResult);
}

void ShowBackupProblem(const std::string& text) {
  if (text.empty()) return;
  pc::crt::GotoXY(1, kDiagnosticsRow);
  pc::crt::ClrEol();
  // Stops short of column 80, where a write on the bottom row could scroll the screen.
  pc::crt::Write(text.substr(0, 79));
}

}  // namespace persprog
