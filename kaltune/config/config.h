// The configuration record and its file KALTUNE.CFG: port choices, tone
// display, the data-file mask last used, the setup window's own number and
// text, and the four printer strings of the report.
//
// The file is exactly the first 384 bytes of the record (three 128-byte
// records, no header); in memory the record is 512 bytes, cleared before
// every read. Strings are a length byte and the characters.
//
// Callers may rely on:
//   - ReadConfig never reads outside the record: a shorter file leaves the
//     rest zero, a longer one is cut at 384 bytes; afterwards the
//     remembered mask is dataMask and configChanged is clear, whatever
//     the outcome.
//   - String fields read back at most their width, whatever length byte a
//     file holds.
//   - WriteConfig saves atomically in the current directory; on failure it
//     shows message 66 (a notice that waits for a key) and changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kaltune {

constexpr int kConfigRecordBytes = 512;  // in memory
constexpr int kConfigFileBytes = 384;    // on disk: three records
constexpr int kConfigFileRecords = 3;
constexpr int kConfigRecordSize = 128;

// Byte offsets in the record.
enum ConfigOffset : int {
  kCfgComPort = 0,       // bit 0: COM1 (0) or COM2 (1)
  kCfgPrinterPort = 1,   // 0 = 278h, 1 = 378h, 2 = 3BCh, 3 = the DOS printer device
  kCfgToneDisplay = 2,   // 0 frequencies, non-zero tone codes
  // 3: not used
  kCfgDataMask = 4,      // 4..24: length byte and up to 20 characters
  kCfgSetupNumber = 25,  // 25..26: 16-bit little-endian
  // 27..31: not used
  kCfgReportHeader1 = 64,   // sent before a report
  kCfgReportHeader2 = 128,  // before each value of a parameter line
  kCfgReportHeader3 = 192,  // after each value of a parameter line
  kCfgReportHeader4 = 256,  // sent after a report
  kCfgSetupText = 298,      // 298..339: length byte and up to 41 characters
  // 340..383: not used
};
// The number and text of the setup window lie in bytes no other field
// uses, so that editing them never changes the mask or a printer string.

constexpr int kDataMaskChars = 20;
constexpr int kConfigTextChars = 41;  // setup text and the printer strings
constexpr int kRememberedMaskChars = 120;

constexpr int kConfigWriteFailedMessage = 66;
constexpr const char* kConfigFileName = "KALTUNE.CFG";

struct ConfigState {
  std::array<uint8_t, kConfigRecordBytes> record{};
  bool configChanged = false;
  std::string rememberedMask = "*.DAT";  // the data-file dialogs' default name
};

extern ConfigState config;

// True when the program was started with the "300" switch (set by start-up).
extern bool mode300;

// Clears the record and reads up to 384 bytes of the file at path; true
// when it could be opened. Then remembered mask := dataMask and
// configChanged := false.
bool ReadConfig(std::string_view path);

// Saves the first 384 bytes as KALTUNE.CFG in the current directory.
// False (after notice 66) when that failed.
bool WriteConfig();

// dataMask := the remembered mask (its first 20 characters); marks the
// configuration changed.
void RememberMask();

// Field access. Choice bytes are returned as stored.
uint8_t ConfigByte(int offset);
void SetConfigByte(int offset, uint8_t value);
uint16_t SetupNumber();
void SetSetupNumber(uint16_t value);
// A length-prefixed string field of at most maxChars characters.
std::string ConfigString(int offset, int maxChars);
void SetConfigString(int offset, int maxChars, std::string_view text);

// The data-file mask field.
std::string DataMask();

}  // namespace kaltune
