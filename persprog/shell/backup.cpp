/*
 * Keeps images read from a radio as dated, numbered channel files. SaveBackup settles the folder,
 * makes it, looks up the day's highest counter there and saves a record under the next one;
 * BackupAfterRead turns the outcome into one line of text. RawImage is stored as it stands, so a
 * backup must be taken before anything alters it.
 */
#include "persprog/shell/backup.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/dos_files.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"
#include "persprog/personality/image.h"
#include "persprog/shell/channel_file.h"

namespace persprog {

namespace {

constexpr int kDecimalCounters = 99;
constexpr const char* kDigits36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string TwoDigits(int n) {
  char text[4];
  snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

std::string DatePrefix(const pc::DosDate& date) {
  return TwoDigits(date.year) + TwoDigits(date.month) + TwoDigits(date.day);
}

std::string InfoText(const pc::DosDate& date, const pc::DosTime& time) {
  std::string info = "Read from radio " + TwoDigits(date.day) + "-" + TwoDigits(date.month) + "-" +
                     TwoDigits(date.year) + " " + TwoDigits(time.hour) + ":" + TwoDigits(time.minute) +
                     ", model " + modelNumber;
  if (info.size() > kFileInfoMax) info.resize(kFileInfoMax);
  return info;
}

// The highest counter of the day's backups already in the folder.
int LastCounterOfDay(const std::string& folder, const std::string& prefix) {
  pc::SearchRec rec;
  int last = 0;
  for (int code = pc::FindFirst(folder + "/" + prefix + "??.CHN", 0, &rec); code == 0; code = pc::FindNext(&rec)) {
    if (rec.name.size() != 12) continue;
    // Two characters that are no counter give 0 and cannot raise the maximum. Taking the highest
    // instead of counting files leaves gaps alone: with 01 and 03 present, the next is 04.
    int n = BackupCounterNumber(std::string_view(rec.name).substr(6, 2));
    if (n > last) last = n;
  }
  return last;
}

}  // namespace

std::string ReadFromRadioInfo() { return InfoText(pc::GetDate(), pc::GetTime()); }

ChannelFileRecord RecordOfWorkingImage(const std::string& info) {
  // PackSetup must come first, because the head is copied from setupRecord. PackImage is not
  // called, so working data not yet packed stays out.
  PackSetup();
  ChannelFileRecord record;
  SetChannelFileHead(record, setupRecord);
  memcpy(record.bytes.data() + kCfImage, RawImage.data(), kCfImageSize);
  SetChannelFileInfo(record, info);
  return record;
}

std::string BackupFolder() {
  const char* setting = getenv(kBackupVariable);
  if (setting == nullptr) return kBackupFolder;
  std::string folder = setting;
  // A variable set to nothing turns backups off too, and off may be in any letter case. The
  // trimming below leaves a lone / standing.
  if (folder.empty() || strcasecmp(folder.c_str(), kBackupsOff) == 0) return "";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string BackupCounter(int n) {
  if (n < 1 || n > kBackupsPerDay) return "";
  if (n <= kDecimalCounters) return TwoDigits(n);
  // Counts from 0 past the decimal names: 100 gives 0 and A0, 136 gives 36 and B0, 1035 gives 935
  // and ZZ.
  int m = n - kDecimalCounters - 1;
  return std::string{char('A' + m / 36), kDigits36[m % 36]};
}

int BackupCounterNumber(std::string_view text) {
  // Trying each counter in turn keeps this the inverse of BackupCounter. Letter case is ignored,
  // so a0 gives 100.
  for (int n = 1; n <= kBackupsPerDay; ++n) {
    std::string counter = BackupCounter(n);
    if (counter.size() == text.size() && strncasecmp(counter.c_str(), text.data(), text.size()) == 0) return n;
  }
  return 0;
}

BackupOutcome SaveBackup() {
  BackupOutcome outcome;
  std::string folder = BackupFolder();
  if (folder.empty()) {
    outcome.off = true;
    return outcome;
  }
  // Until a file name exists the path is the folder, which is what a failed MkDir or a used-up day
  // reports.
  outcome.path = folder;
  if ((outcome.ioResult = pc::MkDir(folder)) != 0) return outcome;
  pc::DosDate date = pc::GetDate();
  pc::DosTime time = pc::GetTime();
  std::string prefix = DatePrefix(date);
  std::string counter = BackupCounter(LastCounterOfDay(folder, prefix) + 1);
  if (counter.empty()) {
    outcome.ioResult = pc::kIoDiskFull;  // the day's names are used up
    return outcome;
  }
  outcome.path = folder + "/" + prefix + counter + ".CHN";
  ChannelFileRecord record = RecordOfWorkingImage(InfoText(date, time));
  outcome.ioResult = pc::SaveWholeFile(outcome.path, std::vector<uint8_t>(record.bytes.begin(), record.bytes.end()));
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
  pc::crt::Write(text.substr(0, 79));
}

}  // namespace persprog
