// Channel files: one radio personality on disk (NAME.CHN in the current
// directory, exactly one 436-byte record) together with the settings it
// was made with, the chooser through which one is picked for loading, and
// the save under a typed name.
//
//   offset   0, 95 bytes   SetupRecord at the time of saving
//   offset  95, 260 bytes  RawImage (EEPROM bytes 0..127, then 132 spare)
//   offset 355, 81 bytes   fileInfo: length byte and up to 80 characters
//
// Callers may rely on: channelFileRecord is the only transfer buffer
// between the working data and a file; LoadChannelFile always leaves it
// filled (from the chosen file or as a fresh blank record) unless it sets
// abortFlag, and no file stays open after either operation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "persprog/common/settings.h"

namespace persprog {

constexpr int kChannelFileRecordSize = 436;
constexpr int kCfHead = 0;          // SetupRecord, 95 bytes
constexpr int kCfImage = 95;        // RawImage, 260 bytes
constexpr int kCfImageSize = 260;
constexpr int kCfFileInfo = 355;    // length byte + 80 characters
constexpr int kFileInfoMax = 80;
static_assert(kCfImage == kCfHead + kSetupRecordSize);
static_assert(kCfFileInfo == kCfImage + kCfImageSize);
static_assert(kCfFileInfo + 1 + kFileInfoMax == kChannelFileRecordSize);

constexpr const char* kNoFileInformation = "No File Information";
constexpr const char* kChannelFileMask = "*.CHN";
constexpr int kMaxChannelFiles = 100;   // the chooser's list holds no more
constexpr int kChooserRows = 14;        // visible rows; more files scroll
constexpr int kFileNameMax = 8;         // typed part of a name

struct ChannelFileRecord {
  std::array<uint8_t, kChannelFileRecordSize> bytes{};
};
static_assert(sizeof(ChannelFileRecord) == kChannelFileRecordSize);

extern ChannelFileRecord channelFileRecord;

// Parts of a record.
SetupRecord ChannelFileHead(const ChannelFileRecord& record);
std::string ChannelFileInfo(const ChannelFileRecord& record);
void SetChannelFileHead(ChannelFileRecord& record, const SetupRecord& head);
void SetChannelFileInfo(ChannelFileRecord& record, std::string_view info);

// Row 24: the rule line with an information text centred on it (the
// chooser's file under the bar, the job's fileInfo).
void ShowFileInformation(std::string_view info);

// A fresh blank record: head := the current setupRecord, "No File
// Information", every image byte FF (an erased EEPROM).
void FillBlankChannelFile();

// Offers the first 100 channel files of the current directory with their
// information texts and loads the chosen one into channelFileRecord. No
// files, a chosen file that cannot be read in full or whose head fails
// CheckSetupRecord (with portCount), or giving up on a disk error: a blank
// record ("Starting new File"). Esc in the chooser sets abortFlag.
void LoadChannelFile(uint16_t portCount);

// Asks for a name (1 to 8 characters) and writes channelFileRecord as
// NAME.CHN, replacing a file of that name. Sets abortFlag when nothing was
// saved: an empty name, Esc, a name no DOS file can have, or a disk error
// given up with Esc; so the caller can offer its menu again. A save given
// up after a disk error puts back the screen the error box cleared.
void SaveChannelFile();

// True when the typed name can be a DOS file name in the current directory
// (no drive, path or wild-card characters).
bool ValidChannelFileName(std::string_view name);

}  // namespace persprog
