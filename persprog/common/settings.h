// The setup record (the whole of TRV.INI and the head of every channel
// file), the working settings the program runs on, and the global flags that
// carry failure and cancellation up through the menus. All of it lives for
// the whole run.
//
// Callers may rely on: the working settings are what every screen and job
// reads; they reach the record only through PackSetup (and leave it through
// UnpackSetup). optionLevel and lineSettings have no working copy: read
// them from setupRecord. A length-prefixed string field written here has
// its unused characters zeroed, so a record's bytes are fully determined.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace persprog {

// SetupRecord: 95 bytes, words little-endian.
constexpr int kSetupRecordSize = 95;
constexpr int kSetupDiagFlag = 0;       // '1' shows raw synthesiser words
constexpr int kSetupOptionLevel = 1;    // '5'..'8' give extendedOptions
constexpr int kSetupModelVariant = 2;   // '1' or '2'
constexpr int kSetupSpacingCode = 3;    // '1' 12.5, '2' 20.0, '3' 25.0 kHz
constexpr int kSetupRadioType = 4;      // '0'..'4'
constexpr int kSetupSwVersion = 5;      // 'A', 'B' or 0
constexpr int kSetupEepromType = 6;     // '1' or '2'
constexpr int kSetupPortIndex = 7;      // word: 0 COM1, 1 COM2
constexpr int kSetupLineSettings = 9;   // word: low byte for BIOS serial init
constexpr int kSetupSnowCheck = 11;     // 0 or 1
constexpr int kSetupModelNumber = 12;   // length byte + 80 characters
constexpr int kSetupModelNumberMax = 80;
constexpr int kSetupValidMark = 93;     // word: 144
constexpr uint16_t kSetupValidValue = 144;
constexpr uint16_t kDefaultLineSettings = 0x008F;  // 1200 baud, odd, 2 stop, 8 data
constexpr uint16_t kPortCount = 2;

struct SetupRecord {
  std::array<uint8_t, kSetupRecordSize> bytes{};
};
static_assert(sizeof(SetupRecord) == kSetupRecordSize);

// Little-endian words and length-prefixed strings inside a record. PutPString
// cuts the text to maxLength and zeroes the unused characters.
uint16_t GetWord(const uint8_t* bytes, int offset);
void PutWord(uint8_t* bytes, int offset, uint16_t value);
std::string GetPString(const uint8_t* bytes, int offset, int maxLength);
void PutPString(uint8_t* bytes, int offset, int maxLength, std::string_view text);

// The record as written for a new TRV.INI.
SetupRecord DefaultSetupRecord();

// The record in memory.
extern SetupRecord setupRecord;

// Working settings.
extern char diagFlag;
extern char radioType;      // '0'..'4', row of the radio-type list
extern char spacingCode;    // '1'..'3'
extern char modelVariant;   // '1' or '2'
extern char swVersion;      // 'A', 'B' or 0
extern char eepromType;     // '1' or '2'
extern int16_t portIndex;   // 0 COM1, 1 COM2
extern std::string modelNumber;  // working model number, up to 80 characters
// (snowCheck, the screen kit's switch, is in persprog/screenkit/regions.h.)

// Other state of the shell.
extern std::string fileInfo;   // file information text, up to 80 characters
extern bool extendedOptions;   // from optionLevel at every main menu pass
extern bool linkFailed;        // the programming box did not answer
extern bool abortFlag;         // Esc or a failure: unwind to the menu above
extern bool batchJob;          // a command-line job: no window waits for a key
extern uint16_t savedCursorShape;  // found at start, restored at exit
extern char comDigit;          // portIndex + '1', for messages

// Copies between the record in memory and the working settings: diagFlag,
// spacingCode, radioType, modelVariant, swVersion, eepromType, portIndex,
// snowCheck and modelNumber; optionLevel, lineSettings and validMark stay.
void PackSetup();
void UnpackSetup();

// True for a corrupted record: optionLevel above '8', spacingCode above '3',
// radioType above '4', portIndex above portCount - 1, validMark not 144.
bool CheckSetupRecord(SetupRecord record, uint16_t portCount);

// optionLevel of the record in memory is '5'..'8'.
bool OptionLevelExtended();

// Back to the values before start-up (tests).
void ResetSettings();

}  // namespace persprog
