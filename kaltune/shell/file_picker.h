// The data-file picker: the files matching a mask in a three-column grid
// of 9 rows in the file list window, from which the user chooses one with
// Enter or deletes one with Del.
//
// The mask is expanded to a full path (a directory gets "\", an empty name
// "*", an empty extension ".*"); the listing takes up to 512 normal,
// read-only and archive files of that directory, matched case-blind, and
// sorts them by their 14-character texts (one blank and the name, padded).
// A mask that lists another directory carries it into the chosen name (as
// it was typed in the mask), so the file picked is the one opened, and a
// deletion always removes the listed file. A deletion the system refuses
// is reported with a notice and the list stays.
//
// Callers may rely on: the help-line and cursor stacks return to their
// depths and the window is hidden again; escPressed is set when the user
// cancelled (Esc in the grid, the delete question or the no-files notice),
// and the chosen name is then empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kaltune {

constexpr int kMaxListedFiles = 512;
constexpr int kEntryWidth = 14;
constexpr int kGridColumns = 3, kGridRows = 9, kGridCells = kGridColumns * kGridRows;
constexpr int kCellPitch = 15;
constexpr int kPickerHelpLine = 88;
constexpr int kNoFilesHelpLine = 89;
constexpr int kDeleteQuestionFirst = 63, kDeleteQuestionLast = 64;
constexpr int kDeleteRefusedMessage = 127;
constexpr const char* kNoFilesText = " No files found";

// The mask as the picker lists it: a full host path, never empty in name
// or extension.
std::string NormaliseMask(std::string_view mask);

struct ListedFile {
  std::string text;  // one blank, the name as the system spells it, blanks to 14
  std::string name;  // the name alone
};

struct FileListing {
  std::string directory;  // the listed directory, full, with its separator
  std::string typedPrefix;  // the directory as the mask gave it ("" for the current one)
  std::vector<ListedFile> files;  // sorted
};

// Lists and sorts the files matching the mask.
FileListing ListFiles(std::string_view mask);

// Runs the picker; the chosen name, or empty when cancelled.
std::string FilePicker(std::string_view mask);

}  // namespace kaltune
