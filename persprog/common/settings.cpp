/*
 * Keeps the setup record and the working settings as global state and converts between the two.
 * UnpackSetup spreads the record over the settings and PackSetup gathers them back, both through
 * the word and string helpers at the top. Neither checks a value, so a record from outside has to
 * pass CheckSetupRecord before it is unpacked.
 */
#include "persprog/common/settings.h"

#include <algorithm>
#include <cstring>

#include "persprog/screenkit/regions.h"

namespace persprog {

SetupRecord setupRecord{};
char diagFlag = '0';
char radioType = '1';
char spacingCode = '3';
char modelVariant = '1';
char swVersion = 0;
char eepromType = '1';
int16_t portIndex = 0;
std::string modelNumber;
std::string fileInfo;
bool extendedOptions = false;
bool linkFailed = false;
bool abortFlag = false;
bool batchJob = false;
uint16_t savedCursorShape = 0x0607;
char comDigit = '1';

uint16_t GetWord(const uint8_t* bytes, int offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

void PutWord(uint8_t* bytes, int offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

std::string GetPString(const uint8_t* bytes, int offset, int maxLength) {
  // The stored length is cut to the field: a length byte of 200 in an 80-character field reads 80
  // characters and stays clear of the bytes behind it.
  int length = std::min<int>(bytes[offset], maxLength);
  return std::string(reinterpret_cast<const char*>(bytes + offset + 1), static_cast<size_t>(length));
}

void PutPString(uint8_t* bytes, int offset, int maxLength, std::string_view text) {
  size_t length = std::min(text.size(), static_cast<size_t>(maxLength));
  bytes[offset] = static_cast<uint8_t>(length);
  // Clears the whole field before the copy, so nothing of a longer earlier text stays behind a
  // shorter new one. The 25-character default model number is followed by 55 zeros.
  memset(bytes + offset + 1, 0, static_cast<size_t>(maxLength));
  memcpy(bytes + offset + 1, text.data(), length);
}

// Builds a separate record and leaves setupRecord and the working settings as they are; the caller
// has to store and unpack it.
SetupRecord DefaultSetupRecord() {
  SetupRecord record{};
  uint8_t* b = record.bytes.data();
  b[kSetupDiagFlag] = '0';
  b[kSetupOptionLevel] = '8';
  b[kSetupModelVariant] = '1';
  b[kSetupSpacingCode] = '3';
  b[kSetupRadioType] = '1';
  b[kSetupSwVersion] = 0;
  b[kSetupEepromType] = '1';
  PutWord(b, kSetupPortIndex, 0);
  PutWord(b, kSetupLineSettings, kDefaultLineSettings);
  b[kSetupSnowCheck] = 0;
  PutPString(b, kSetupModelNumber, kSetupModelNumberMax, "Model Number not selected");
  PutWord(b, kSetupValidMark, kSetupValidValue);
  return record;
}

// The valid mark is not written here. Packing into an all-zero record therefore gives one that
// CheckSetupRecord reports as corrupted, so setupRecord must first hold a default or loaded
// record.
void PackSetup() {
  uint8_t* b = setupRecord.bytes.data();
  b[kSetupDiagFlag] = static_cast<uint8_t>(diagFlag);
  b[kSetupSpacingCode] = static_cast<uint8_t>(spacingCode);
  b[kSetupRadioType] = static_cast<uint8_t>(radioType);
  b[kSetupModelVariant] = static_cast<uint8_t>(modelVariant);
  b[kSetupSwVersion] = static_cast<uint8_t>(swVersion);
  b[kSetupEepromType] = static_cast<uint8_t>(eepromType);
  PutWord(b, kSetupPortIndex, static_cast<uint16_t>(portIndex));
  b[kSetupSnowCheck] = snowCheck ? 1 : 0;
  PutPString(b, kSetupModelNumber, kSetupModelNumberMax, modelNumber);
}

void UnpackSetup() {
  const uint8_t* b = setupRecord.bytes.data();
  diagFlag = static_cast<char>(b[kSetupDiagFlag]);
  spacingCode = static_cast<char>(b[kSetupSpacingCode]);
  radioType = static_cast<char>(b[kSetupRadioType]);
  modelVariant = static_cast<char>(b[kSetupModelVariant]);
  swVersion = static_cast<char>(b[kSetupSwVersion]);
  eepromType = static_cast<char>(b[kSetupEepromType]);
  portIndex = static_cast<int16_t>(GetWord(b, kSetupPortIndex));
  snowCheck = b[kSetupSnowCheck] != 0;
  modelNumber = GetPString(b, kSetupModelNumber, kSetupModelNumberMax);
}

bool CheckSetupRecord(SetupRecord record, uint16_t portCount) {
  const uint8_t* b = record.bytes.data();
  // The port index is compared unsigned, so a stored -1 reads as 65535 and is refused. With
  // portCount 2 the highest index accepted is 1.
  return b[kSetupOptionLevel] > '8' || b[kSetupSpacingCode] > '3' || b[kSetupRadioType] > '4' ||
         GetWord(b, kSetupPortIndex) > static_cast<uint16_t>(portCount - 1) ||
         GetWord(b, kSetupValidMark) != kSetupValidValue;
}

bool OptionLevelExtended() {
  uint8_t level = setupRecord.bytes[kSetupOptionLevel];
  return level >= '5' && level <= '8';
}

// Repeats the initial values of the definitions above by hand, so a new setting has to be added in
// both places. The record becomes all zero, without a valid mark.
void ResetSettings() {
  setupRecord = SetupRecord{};
  diagFlag = '0';
  radioType = '1';
  spacingCode = '3';
  modelVariant = '1';
  swVersion = 0;
  eepromType = '1';
  portIndex = 0;
  modelNumber.clear();
  fileInfo.clear();
  extendedOptions = false;
  linkFailed = false;
  abortFlag = false;
  batchJob = false;
  savedCursorShape = 0x0607;
  comDigit = '1';
  snowCheck = false;
}

}  // namespace persprog
