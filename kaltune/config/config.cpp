/*
 * Keeps the configuration as one raw byte record and builds numbers and strings from it on each
 * call. The remembered mask is a separate copy: ReadConfig refreshes it from the record, and
 * RememberMask has to run before WriteConfig for a newly chosen mask to reach the file.
 * RememberMask sets configChanged and ReadConfig clears it; the field setters and WriteConfig
 * leave it as it is.
 */
#include "kaltune/config/config.h"

#include <algorithm>
#include <cstring>

#include "kaltune/screen/notice.h"
#include "kaltune/messages/messages.h"
#include "pc/dos_files.h"

namespace kaltune {

ConfigState config;
bool mode300 = false;

namespace {

// Every field lies inside the file part of the record.
static_assert(kCfgDataMask + 1 + kDataMaskChars <= kCfgSetupNumber);
static_assert(kCfgSetupNumber + 2 <= kCfgReportHeader1);
static_assert(kCfgReportHeader4 + 1 + kConfigTextChars <= kCfgSetupText);
static_assert(kCfgSetupText + 1 + kConfigTextChars <= kConfigFileBytes);

void CopyMaskFromRecord() { config.rememberedMask = DataMask(); }

}  // namespace

uint8_t ConfigByte(int offset) { return config.record[static_cast<size_t>(offset)]; }

void SetConfigByte(int offset, uint8_t value) { config.record[static_cast<size_t>(offset)] = value; }

uint16_t SetupNumber() {
  // Low byte first: the bytes 34h 12h give 1234h.
  return static_cast<uint16_t>(ConfigByte(kCfgSetupNumber) | ConfigByte(kCfgSetupNumber + 1) << 8);
}

void SetSetupNumber(uint16_t value) {
  SetConfigByte(kCfgSetupNumber, static_cast<uint8_t>(value));
  SetConfigByte(kCfgSetupNumber + 1, static_cast<uint8_t>(value >> 8));
}

std::string ConfigString(int offset, int maxChars) {
  int length = std::min<int>(ConfigByte(offset), maxChars);  // a file may hold any length byte
  const char* chars = reinterpret_cast<const char*>(&config.record[static_cast<size_t>(offset) + 1]);
  return std::string(chars, static_cast<size_t>(length));
}

void SetConfigString(int offset, int maxChars, std::string_view text) {
  // Text beyond the field is cut. Only the length byte and the characters are written, so the tail
  // of a longer earlier string stays in the record and is saved with it.
  size_t length = std::min(text.size(), static_cast<size_t>(maxChars));
  SetConfigByte(offset, static_cast<uint8_t>(length));
  memcpy(&config.record[static_cast<size_t>(offset) + 1], text.data(), length);
}

std::string DataMask() { return ConfigString(kCfgDataMask, kDataMaskChars); }

bool ReadConfig(std::string_view path) {
  config.record.fill(0);
  pc::DosFile file;
  pc::Assign(file, path);
  pc::Reset(file, 1);  // byte-wise, so that a short last record still counts
  bool opened = pc::IOResult() == pc::kIoOk;
  if (opened) {
    unsigned got = 0;
    pc::BlockRead(file, config.record.data(), kConfigFileBytes, &got);
    pc::IOResult();  // a read that stops short keeps the bytes it got
    pc::Close(file);
    pc::IOResult();
  }
  // Runs after a failed open too: the cleared record then gives an empty mask in place of the
  // default.
  CopyMaskFromRecord();
  config.configChanged = false;
  return opened;
}

bool WriteConfig() {
  pc::DosFile file;
  pc::Assign(file, kConfigFileName);
  pc::Rewrite(file, kConfigRecordSize);
  bool ok = pc::IOResult() == pc::kIoOk;
  if (ok) {
    pc::BlockWrite(file, config.record.data(), kConfigFileRecords);
    ok = pc::IOResult() == pc::kIoOk;
    pc::Close(file);  // after a failed write the old file stays as it was
    // IOResult stands before ok so that the result of the close is fetched even when the write has
    // failed.
    ok = pc::IOResult() == pc::kIoOk && ok;
  }
  if (!ok && noticeWindow != nullptr) Notice(MessageText(kConfigWriteFailedMessage), 1);
  return ok;
}

void RememberMask() {
  // rememberedMask itself keeps its full length; only the record's copy is cut.
  SetConfigString(kCfgDataMask, kDataMaskChars, config.rememberedMask);
  config.configChanged = true;
}

}  // namespace kaltune
