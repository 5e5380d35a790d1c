#include "kaltune/shell/file_picker.h"

#include <algorithm>

#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/windows.h"
#include "pc/dos_files.h"

namespace kaltune {

namespace {

constexpr uint8_t kKeyDel = 211;
constexpr uint16_t kSelectedAttr = 0x7000;
constexpr uint16_t kEntryAttr = 0x0700;
constexpr char kEscape = 27;
constexpr uint8_t kListedAttributes = pc::kAttrReadOnly | pc::kAttrArchive;
constexpr uint8_t kUnlistedAttributes = pc::kAttrHidden | pc::kAttrSystem | pc::kAttrDirectory;

struct KeyMove {
  uint8_t key;
  int delta;
};
// Home and End simply overshoot: MoveSelection clamps the sum, so entry 5 with -1000 lands on
// entry 0.
constexpr KeyMove kMoves[] = {
    {kKeyLeft, -1},   {kKeyRight, +1}, {kKeyUp, -3},     {kKeyDown, +3},
    {kKeyPgUp, -24},  {kKeyPgDn, +24}, {kKeyHome, -1000}, {kKeyEnd, +1000},
};

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }
bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// A mask with wildcards is refused first, since the search could otherwise match some directory by
// pattern and take the mask for its name.
bool NamesDirectory(const std::string& path) {
  if (HasWildcard(path)) return false;
  pc::SearchRec rec;
  return pc::FindFirst(path, pc::kAttrDirectory, &rec) == pc::kIoOk && (rec.attr & pc::kAttrDirectory);
}

// The directory part of the mask as the user typed it, with its separator.
std::string TypedPrefix(std::string_view mask) {
  std::string typed(mask);
  // A bare directory name needs a separator before a file name can follow: "SUB" becomes "SUB\" if
  // it is a directory. Otherwise the text is cut after its last separator, so "SUB\*.DAT" also
  // gives "SUB\" and "*.DAT" gives nothing.
  if (!typed.empty() && !IsSeparator(typed.back()) && NamesDirectory(pc::FExpand(typed))) return typed + "\\";
  size_t at = typed.size();
  while (at > 0 && !IsSeparator(typed[at - 1])) --at;
  return typed.substr(0, at);
}

std::string EntryText(std::string_view name) {
  std::string text = " " + std::string(name);
  if (text.size() < kEntryWidth) text.resize(kEntryWidth, ' ');
  return text;
}

// The listing is borrowed and must outlive the grid. firstShown is the entry in the top left cell
// and stays a multiple of kGridColumns, so rows never shift sideways.
struct Grid {
  const FileListing* listing = nullptr;
  int firstShown = 0;
  int selected = 0;
  bool fileDeleted = false;
};

int Count(const Grid& grid) { return static_cast<int>(grid.listing->files.size()); }

void DrawCell(const Grid& grid, int cell) {
  int entry = grid.firstShown + cell;
  Window* window = mainWindows.fileList;
  // PutText takes its colour from the window, so the attribute is set for this one cell and put
  // back below. Cells past the last entry get an empty text, which wipes what an earlier page left
  // there.
  window->attribute = entry == grid.selected ? kSelectedAttr : kEntryAttr;
  std::string_view text = entry < Count(grid) ? std::string_view(grid.listing->files[entry].text) : std::string_view();
  PutText((cell % kGridColumns) * kCellPitch + 1, cell / kGridColumns, kEntryWidth, text);
  window->attribute = kEntryAttr;
}

void DrawEntry(const Grid& grid, int entry) {
  int cell = entry - grid.firstShown;
  if (cell >= 0 && cell < kGridCells) DrawCell(grid, cell);
}

void DrawGrid(const Grid& grid) {
  for (int cell = 0; cell < kGridCells; ++cell) DrawCell(grid, cell);
}

// Needs a listing with at least one file, as the clamp's upper bound would otherwise be -1.
void MoveSelection(Grid* grid, int delta) {
  int old = grid->selected;
  grid->selected = std::clamp(grid->selected + delta, 0, Count(*grid) - 1);
  int first = grid->firstShown;
  // Rounds down to the start of a row. With three columns, selecting entry 30 below the shown page
  // gives (30 - 24) / 3 * 3 = 6, which leaves the selection eight rows under the top one.
  if (grid->selected > first + kGridCells - 1) first = ((grid->selected - 24) / kGridColumns) * kGridColumns;
  else if (grid->selected < first) first = (grid->selected / kGridColumns) * kGridColumns;
  if (first != grid->firstShown) {
    grid->firstShown = first;
    DrawGrid(*grid);
  } else {
    DrawEntry(*grid, old);
    DrawEntry(*grid, grid->selected);
  }
}

// The delete question for the selected file; true when the file was
// deleted. A refused deletion is reported and the list stays.
bool AskDelete(const Grid& grid) {
  const ListedFile& file = grid.listing->files[grid.selected];
  Display(mainWindows.deleteQuestion);
  PushCursor(true);
  std::string text = std::string(1, kEscape) + "*";
  text += MessageText(kDeleteQuestionFirst);
  text += file.name;
  text += MessageText(kDeleteQuestionLast);
  WinWrite(mainWindows.deleteQuestion, text);
  uint8_t key = 0;
  do {
    key = GetKey();
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
  } while (key != 'Y' && key != 'N' && !escPressed);
  // The question window must be gone before anything else is drawn, because PutText writes to the
  // top window and the grid expects that to be the file list.
  PopCursor();
  HideTop();
  if (key != 'Y' || escPressed) return false;

  pc::DosFile target;
  pc::Assign(target, grid.listing->directory + file.name);  // the listed file, wherever the list is
  pc::Erase(target);
  if (pc::IOResult() == pc::kIoOk) return true;
  Notice(std::string(MessageText(kDeleteRefusedMessage)) + file.name, 1);
  return false;
}

// Runs the grid until Enter, Esc or a deletion; the chosen name on Enter.
std::string RunGrid(Grid* grid) {
  WinWrite(mainWindows.fileList, std::string(1, kEscape) + "*");
  DrawGrid(*grid);
  for (;;) {
    uint8_t key = GetKey();
    if (escPressed) return {};
    // The name as the directory holds it, whole: a host name may hold
    // blanks, which the entry's text cannot tell from its padding.
    if (key == kKeyEnter) return grid->listing->typedPrefix + grid->listing->files[grid->selected].name;
    if (key == kKeyDel) {
      if (AskDelete(*grid)) {
        grid->fileDeleted = true;
        return {};
      }
      if (escPressed) return {};
      continue;
    }
    for (const KeyMove& move : kMoves) {
      if (move.key == key) MoveSelection(grid, move.delta);
    }
  }
}

void NoFilesNotice() {
  PushHelp(kNoFilesHelpLine, kNoFilesHelpLine);
  WinWrite(mainWindows.fileList, std::string(1, kEscape) + "*" + kNoFilesText);
  while (GetKey() != kKeyEsc) {
  }
  PopHelp();
}

}  // namespace

std::string NormaliseMask(std::string_view mask) {
  std::string full = pc::FExpand(mask);
  if (!full.empty() && full.back() != '/' && NamesDirectory(full)) full += '/';
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the directory is empty and the
  // whole string is the file part.
  size_t slash = full.rfind('/');
  std::string directory = full.substr(0, slash + 1);
  std::string file = full.substr(slash + 1);
  size_t dot = file.rfind('.');
  std::string name = dot == std::string::npos ? file : file.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
  // Missing parts become wildcards: a directory ends up as "*.*", "FOO" as "FOO.*" and ".DAT" as
  // "*.DAT".
  if (name.empty()) name = "*";
  if (extension.empty() || extension == ".") extension = ".*";
  return directory + name + extension;
}

FileListing ListFiles(std::string_view mask) {
  FileListing listing;
  std::string path = NormaliseMask(mask);
  listing.directory = path.substr(0, path.rfind('/') + 1);
  listing.typedPrefix = TypedPrefix(mask);
  pc::SearchRec rec;
  // The limit applies before sorting, so an overfull directory lists the first matches found, not
  // the alphabetically first. A search error ends the loop like a normal end and may leave the
  // listing empty.
  for (int code = pc::FindFirst(path, kListedAttributes, &rec);
       code == pc::kIoOk && listing.files.size() < kMaxListedFiles; code = pc::FindNext(&rec)) {
    if (rec.attr & kUnlistedAttributes) continue;
    listing.files.push_back(ListedFile{EntryText(rec.name), rec.name});
  }
  std::sort(listing.files.begin(), listing.files.end(),
            [](const ListedFile& a, const ListedFile& b) { return a.text < b.text; });
  return listing;
}

std::string FilePicker(std::string_view mask) {
  Display(mainWindows.fileList);
  PushCursor(false);
  PushHelp(kPickerHelpLine, kPickerHelpLine);
  std::string chosen;
  bool deleted = false;
  do {
    FileListing listing = ListFiles(mask);  // again after every deletion
    // Points into this pass's listing, so both are rebuilt together. If the deleted file was the
    // last match, the next pass shows the no-files notice and the loop ends.
    Grid grid{&listing};
    if (listing.files.empty()) {
      NoFilesNotice();
      chosen.clear();
    } else {
      chosen = RunGrid(&grid);
    }
    deleted = grid.fileDeleted;
  } while (deleted && !escPressed);
  PopHelp();
  PopCursor();
  HideTop();
  return chosen;
}

}  // namespace kaltune
