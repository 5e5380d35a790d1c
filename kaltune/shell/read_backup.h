// Backups of what is read from a device: every image F6 or the command
// line's --read brings is kept at once as a data file, before anything can
// change it, so nothing read from a radio is ever lost.
//
//   folder   BACKUP beside KALTUNE.CFG (the file the program read, else the
//            current directory), or the folder KALTUNE_BACKUP names;
//            KALTUNE_BACKUP=off turns backups off
//   name     YYMMDDNN.DAT: the date, then a counter of the day (01..99, then
//            A0..ZZ; pc/backup_file.h), so names sort in time order
//   content  the data file a save of the image would write (frequencies in
//            the files' coding, check word high byte first); when the
//            frequencies cannot be coded for a file, the L + 2 bytes as the
//            device sent them
//
// Callers may rely on: the image, the frequency table, the working copies
// and the band are as they were; a backup takes the day's next counter, so
// it replaces no earlier one, and two jobs saving at once never share a
// name.
#pragma once

#include <string>

namespace kaltune {

constexpr const char* kBackupVariable = "KALTUNE_BACKUP";
constexpr const char* kBackupFolderName = "BACKUP";
constexpr const char* kBackupExtension = ".DAT";
constexpr int kBackupFailedMessage = 135;

struct BackupOutcome {
  bool off = false;   // backups turned off: nothing was tried
  int ioResult = 0;   // 0 saved; else the result code of the step that failed
  std::string path;   // the file written, or the folder that failed
};

// Where KALTUNE.CFG was read from (empty: none was, the current directory).
void SetBackupBeside(const std::string& configPath);

// The folder backups go into; empty when they are off.
std::string BackupFolder();

// Saves the image just read as the next backup of today.
BackupOutcome SaveReadBackup();

// SaveReadBackup for F6: the text the result message adds for a backup that
// could not be kept (message 135, the path and the reason), else empty.
std::string BackupAfterRead();

}  // namespace kaltune
