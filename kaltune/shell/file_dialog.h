// The data-file dialogs of F2 and F3: the name entry in the file-name
// window (offering the remembered mask), the picker for names with "*",
// and the load or save with its notices.
//
// Load failures name the file and the problem (not found, no such folder,
// not readable, too short or too long for a data file, a disk error); a
// loaded file whose check word does not match is loaded, with a notice
// that it may be damaged. A failed save names the file.
//
// Callers may rely on: the image changes only through a successful load;
// escPressed is set when the user cancelled; the windows, help line and
// cursor are as before afterwards.
#pragma once

#include <string_view>

namespace kaltune {

constexpr int kFileNameLabelMessage = 95;
constexpr int kLoadHelpLine = 98, kSaveHelpLine = 99;
constexpr int kNoSaveNameMessage = 110;
constexpr int kSaveFailedMessage = 111;
constexpr int kLoadFailedFirst = 60, kLoadFailedLast = 61;
// The reason under a load failure, by result.
constexpr int kLoadNotFoundMessage = 120;
constexpr int kLoadNoFolderMessage = 121;
constexpr int kLoadDeniedMessage = 122;
constexpr int kLoadDiskErrorMessage = 123;
constexpr int kLoadTooShortMessage = 124;
constexpr int kLoadTooLongMessage = 125;
constexpr int kLoadDamagedMessage = 126;
constexpr int kFileNameChars = 25;
constexpr const char* kAllDataFiles = "*.DAT";

// The notices after LoadDataFile's result (nothing for a clean load).
void ReportLoad(std::string_view name, int result, bool damaged);

// The name entry and, for load, the picker; then the load or save. True
// when a file was loaded.
bool FileDialog(bool load);

// F3: store the channel, pack the frequencies, the load dialog, then the
// band and channel 0 from the image, loaded or not; when the frequencies
// could not be packed and nothing was loaded, the frequency table and the
// band stay as they were instead of being decoded from the image.
void LoadCommand();
// F2's dialog (the channel is stored and packed by the command key).
void SaveFileDialog();

}  // namespace kaltune
