#include "kaltune/shell/read_backup.h"

#include <cstdlib>
#include <vector>

#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/data_files.h"
#include "pc/backup_file.h"
#include "pc/clock.h"
#include "pc/dos_files.h"

namespace kaltune {

namespace {

struct {
  std::string beside;  // the folder of the configuration read, "" for the current one
} backup;

}  // namespace

void SetBackupBeside(const std::string& configPath) {
  size_t slash = configPath.find_last_of('/');
  backup.beside = slash == std::string::npos ? "" : configPath.substr(0, slash + 1);
}

std::string BackupFolder() { return pc::NumberedFileFolder(kBackupVariable, backup.beside + kBackupFolderName); }

BackupOutcome SaveReadBackup() {
  BackupOutcome outcome;
  std::string folder = BackupFolder();
  if (folder.empty()) {
    outcome.off = true;
    return outcome;
  }
  // The file form needs the frequencies packed anew; the image read stays
  // as it came for everything after the backup.
  ImageState read = imageState;
  BandState band = bandState;
  std::vector<uint8_t> bytes;
  if (PackFrequencies(kCodingFile) == kPackOk) {
    bytes = DataFileBytes();
  } else {
    bytes.assign(read.image.begin(), read.image.begin() + ImageLength() + 2);
  }
  imageState = read;
  bandState = band;
  outcome.ioResult = pc::SaveNumberedFile(folder, pc::DayPrefix(pc::GetDate()), kBackupExtension, bytes, &outcome.path);
  return outcome;
}

std::string BackupAfterRead() {
  BackupOutcome outcome = SaveReadBackup();
  if (outcome.off || outcome.ioResult == 0) return "";
  return std::string(MessageText(kBackupFailedMessage)) + outcome.path + ": " + pc::IoResultText(outcome.ioResult);
}

}  // namespace kaltune
