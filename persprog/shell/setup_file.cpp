#include "persprog/shell/setup_file.h"

#include <algorithm>
#include <vector>

#include "pc/crt.h"
#include "pc/dos_files.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace persprog {

static constexpr char kEsc = 27;

// Shows a notice, leaves it drawn and pauses a second.
static void Notice(int column, const char* text, bool chime) {
  ScreenRegion* box = nullptr;
  MessageBox(column, 5, text, box, DoubleFrame);
  if (chime) AttentionChime();
  DiscardRegion(box);
  pc::crt::Delay(1000);
}

// True when TRV.INI was opened and read and holds an acceptable record;
// says "Corrupted File!" when it was opened but not acceptable.
static bool ReadSetupFile() {
  pc::DosFile file;
  pc::Assign(file, kSetupFileName);
  pc::Reset(file, kSetupRecordSize);
  if (pc::IOResult() != pc::kIoOk) return false;
  pc::BlockRead(file, setupRecord.bytes.data(), 1);
  bool readFailed = pc::IOResult() != pc::kIoOk;
  if (readFailed || CheckSetupRecord(setupRecord, kPortCount)) {
    ClearBody();
    Notice(30, "Corrupted File!", true);
    pc::Close(file);
    pc::IOResult();
    return false;
  }
  pc::Close(file);
  pc::IOResult();
  return true;
}

bool ReadSetupRecord(SetupRecord* record) {
  std::vector<uint8_t> bytes;
  if (pc::ReadWholeFile(kSetupFileName, &bytes, kSetupRecordSize) != 0) return false;
  if (bytes.size() != kSetupRecordSize) return false;
  SetupRecord read;
  std::copy(bytes.begin(), bytes.end(), read.bytes.begin());
  if (CheckSetupRecord(read, kPortCount)) return false;
  *record = read;
  return true;
}

void LoadSetupFile() {
  if (ReadSetupFile()) return;
  Notice(25, "Starting new Trv.Ini file", false);
  setupRecord = DefaultSetupRecord();
  SaveSetupFile(false);
}

// One attempt; the I/O result of the first step that failed, else 0.
static int WriteSetupFile(pc::DosFile& file, bool atExit) {
  pc::Assign(file, kSetupFileName);
  pc::Rewrite(file, kSetupRecordSize);
  if (int code = pc::IOResult()) return code;
  if (atExit) {
    pc::Seek(file, 0);
    if (int code = pc::IOResult()) return code;
  }
  pc::BlockWrite(file, setupRecord.bytes.data(), 1);
  if (int code = pc::IOResult()) return code;
  pc::Close(file);
  return pc::IOResult();
}

void SaveSetupFile(bool atExit) {
  bool failed = true;
  while (failed) {
    pc::DosFile file;
    int code = WriteSetupFile(file, atExit);
    failed = code != pc::kIoOk;
    if (failed) {
      if (DiskErrorBox(code) == kEsc) failed = false;
      pc::Close(file);
      pc::IOResult();
    }
  }
}

}  // namespace persprog
