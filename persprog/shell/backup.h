// Backups of what is read from a radio: every image the box delivers is
// kept as a channel file before the user can change it, so nothing read
// from a radio is ever lost.
//
//   folder   BACKUP beside TRV.INI (the current directory), or the folder
//            PERSPROG_BACKUP names; PERSPROG_BACKUP=off turns backups off
//   name     YYMMDDNN.CHN: the date, then a counter of the day (01..99,
//            then A0..ZZ; pc/backup_file.h), so names sort in time order
//   content  a channel file as the job saves one: the setup record, the
//            image read, and "Read from radio DD-MM-YY HH:MM, model M"
//
// Callers may rely on: a backup takes the day's next counter after the
// highest one in the folder, so it replaces no earlier backup; two jobs
// saving at once never share a name; a failed one leaves at most the folder
// made.
#pragma once

#include <string>
#include <string_view>

#include "persprog/shell/channel_file.h"

namespace persprog {

constexpr const char* kBackupVariable = "PERSPROG_BACKUP";
constexpr const char* kBackupFolder = "BACKUP";

struct BackupOutcome {
  bool off = false;   // backups turned off: nothing was tried
  int ioResult = 0;   // 0 saved; else the result code of the step that failed
  std::string path;   // the file written, or the folder that failed
};

// The folder backups go into; empty when they are off.
std::string BackupFolder();

// "Read from radio DD-MM-YY HH:MM, model M" for now and the current model,
// the file information of a backup and of a channel file read by a job.
std::string ReadFromRadioInfo();
// A channel file of the working settings (PackSetup's head), RawImage and
// the information text.
ChannelFileRecord RecordOfWorkingImage(const std::string& info);

// Saves RawImage with the current setup record as the next backup of
// today. The record's head is PackSetup's.
BackupOutcome SaveBackup();

// SaveBackup for the interactive job: the text row 25 shows for a failure
// (the job goes on), empty when the backup was kept or backups are off.
std::string BackupAfterRead();
// Writes such a text on row 25.
void ShowBackupProblem(const std::string& text);

}  // namespace persprog
