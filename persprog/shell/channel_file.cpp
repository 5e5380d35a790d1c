#include "persprog/shell/channel_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "pc/bios_keyboard.h"
#include "pc/crt.h"
#include "pc/dos_files.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/screen.h"

namespace persprog {

ChannelFileRecord channelFileRecord{};

namespace {

constexpr char kEsc = 27;
constexpr char kEnter = 13;
constexpr int kChooserRow = 5;
constexpr int kChooserWidth = 12;

// One chooser line: the file name and the information text it carries
// (empty when the file is unreadable or corrupted).
struct ChooserEntry {
  std::string name;
  std::string info;
};

struct Chooser {
  std::vector<ChooserEntry> entries;
  int top = 0;       // entries above the first visible row
  int current = 1;   // bar row, 1-based
  int visible = 0;
};

static struct {
  Chooser chooser;
} unit;

// A name DOS could list: 1 to 8 characters, a dot, the extension.
bool DosShapedName(const std::string& name) {
  size_t dot = name.find('.');
  return dot >= 1 && dot <= static_cast<size_t>(kFileNameMax) && name.find('.', dot + 1) == std::string::npos &&
         name.size() - dot - 1 <= 3;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// Step 1 and 2 of the load: the first 100 names "*.CHN" gives. A drive
// that is not ready is reported and searched again until the user gives up.
std::vector<ChooserEntry> ListChannelFiles() {
  std::vector<ChooserEntry> entries;
  pc::SearchRec rec;
  int result = pc::FindFirst(kChannelFileMask, 0, &rec);
  while (result == pc::kIoDriveNotReady && DiskErrorBox(result) != kEsc)
    result = pc::FindFirst(kChannelFileMask, 0, &rec);
  while (result == 0 && entries.size() < static_cast<size_t>(kMaxChannelFiles)) {
    // A host directory can hold names no DOS disk can; those are no channel
    // files of ours and would not fit the chooser.
    if (DosShapedName(rec.name)) entries.push_back({UpperCase(rec.name), ""});
    result = pc::FindNext(&rec);
  }
  return entries;
}

// Opens the file for reading, reporting failures until it opens or the
// user gives up (false).
bool OpenForReading(pc::DosFile& file, const std::string& name) {
  for (;;) {
    pc::Assign(file, name);
    pc::Reset(file, kChannelFileRecordSize);
    int result = pc::IOResult();
    if (result == 0) return true;
    char key = DiskErrorBox(result);
    pc::Close(file);
    pc::IOResult();
    if (key == kEsc) return false;
  }
}

// Reads the open file's record into channelFileRecord; true when it was
// read whole and its head passes the check.
bool ReadGoodRecord(pc::DosFile& file, uint16_t portCount) {
  pc::BlockRead(file, channelFileRecord.bytes.data(), 1);
  if (pc::IOResult() != 0) return false;
  return !CheckSetupRecord(ChannelFileHead(channelFileRecord), portCount);
}

void CloseQuietly(pc::DosFile& file) {
  pc::Close(file);
  pc::IOResult();
}

void ReadInformationTexts(std::vector<ChooserEntry>& entries, uint16_t portCount) {
  for (ChooserEntry& entry : entries) {
    pc::DosFile file;
    if (!OpenForReading(file, entry.name)) continue;
    if (ReadGoodRecord(file, portCount)) entry.info = ChannelFileInfo(channelFileRecord);
    CloseQuietly(file);
  }
}

void FillChooserRows(const Chooser& chooser) {
  for (int i = 1; i <= chooser.visible; ++i) menuItems[i] = chooser.entries[chooser.top + i - 1].name;
}

// Up off the first row or Down off the last one scrolls the list instead
// of wrapping, as long as there are files beyond the visible ones; at the
// ends of the list the bar stays where it was.
int Scroll(Chooser& chooser, int before, int after, uint8_t scan) {
  int last = chooser.visible;
  int count = static_cast<int>(chooser.entries.size());
  if (scan == pc::kScanUp && before == 1 && after == last) {
    if (chooser.top > 0) --chooser.top;
    FillChooserRows(chooser);
    return 1;
  }
  if (scan == pc::kScanDown && before == last && after == 1) {
    if (chooser.top < count - kChooserRows) ++chooser.top;
    FillChooserRows(chooser);
    return last;
  }
  return after;
}

// Steps 5 to 9: the chooser loop. Returns the chosen entry's name, or an
// empty name for Esc.
std::string Choose(Chooser& chooser) {
  chooser.visible = std::min(static_cast<int>(chooser.entries.size()), kChooserRows);
  chooser.top = 0;
  chooser.current = 1;
  ScreenRegion* area = SaveRegion(kColumnCentre, kChooserRow, kChooserWidth, chooser.visible, true);
  bool refreshInfo = true;
  bool scrolls = static_cast<int>(chooser.entries.size()) > kChooserRows;
  FillChooserRows(chooser);
  char key = ' ';
  int row = chooser.current;
  for (;;) {
    key = ' ';
    char extra = 0;
    ScreenRegion* box = nullptr;
    int before = chooser.current;
    row = PickMenuStep(kColumnCentre, kChooserRow, kChooserWidth, chooser.visible, chooser.current, menuItems, box,
                       SingleFrame, key, extra);
    DiscardRegion(box);
    if (refreshInfo && row != kEscResult) {
      ShowFileInformation(chooser.entries[chooser.top + row - 1].info);
      refreshInfo = false;
    }
    if (key != ' ' && row < kMenuRows) refreshInfo = true;
    if (scrolls && key == 0) row = Scroll(chooser, before, row, static_cast<uint8_t>(extra));
    if (key == kEnter || row == kEscResult) break;
    chooser.current = row;
  }
  RestoreRegion(area);
  if (row == kEscResult) return "";
  return chooser.entries[chooser.top + row - 1].name;
}

void StartNewFile() {
  ScreenRegion* box = nullptr;
  MessageBox(29, 5, "Starting new File", box, DoubleFrame);
  pc::crt::GotoXY(1, 1);
  pc::crt::Delay(1000);
  RestoreRegion(box);
  FillBlankChannelFile();
}

void ReportCorrupted() {
  pc::crt::ClrScr();
  ScreenRegion* box = nullptr;
  MessageBox(kColumnCentre, 5, "Corrupted File!", box, DoubleFrame);
  AttentionChime();
  pc::crt::Delay(1000);
  RestoreRegion(box);
}

// Characters of the name box ('0'..'z') that no DOS file name may hold;
// ':' and '\' would also take the file out of the current directory.
constexpr const char* kForbiddenNameCharacters = ":;<=>?[\\]";

}  // namespace

SetupRecord ChannelFileHead(const ChannelFileRecord& record) {
  SetupRecord head;
  memcpy(head.bytes.data(), record.bytes.data() + kCfHead, kSetupRecordSize);
  return head;
}

std::string ChannelFileInfo(const ChannelFileRecord& record) {
  return GetPString(record.bytes.data(), kCfFileInfo, kFileInfoMax);
}

void SetChannelFileHead(ChannelFileRecord& record, const SetupRecord& head) {
  memcpy(record.bytes.data() + kCfHead, head.bytes.data(), kSetupRecordSize);
}

void SetChannelFileInfo(ChannelFileRecord& record, std::string_view info) {
  PutPString(record.bytes.data(), kCfFileInfo, kFileInfoMax, info);
}

void ShowFileInformation(std::string_view info) {
  pc::crt::GotoXY(1, kFileInfoRow);
  pc::crt::Write(RuleLine());
  CenterText(kFileInfoRow, info);
}

void FillBlankChannelFile() {
  SetChannelFileHead(channelFileRecord, setupRecord);
  SetChannelFileInfo(channelFileRecord, kNoFileInformation);
  memset(channelFileRecord.bytes.data() + kCfImage, 0xFF, kCfImageSize);
}

bool ValidChannelFileName(std::string_view name) {
  if (name.empty() || name.size() > static_cast<size_t>(kFileNameMax)) return false;
  return name.find_first_of(kForbiddenNameCharacters) == std::string_view::npos;
}

void LoadChannelFile(uint16_t portCount) {
  Chooser& chooser = unit.chooser;
  chooser = Chooser{};
  chooser.entries = ListChannelFiles();
  if (chooser.entries.empty()) return StartNewFile();
  ReadInformationTexts(chooser.entries, portCount);
  std::string name = Choose(chooser);
  if (name.empty()) {
    abortFlag = true;
    return;
  }
  pc::DosFile file;
  if (!OpenForReading(file, name)) return StartNewFile();
  bool good = ReadGoodRecord(file, portCount);
  CloseQuietly(file);
  if (!good) {
    ReportCorrupted();
    return StartNewFile();
  }
}

void SaveChannelFile() {
  ScreenRegion* box = nullptr;
  std::string name =
      InputBox(5, 6, kFileNameMax, "FILENAME", savedCursorShape, box, DoubleFrame, '0', 'z', false, abortFlag);
  if (name.size() > 12) name.resize(12);
  savedCursorShape = HideCursor();
  RestoreRegion(box);
  if (name.empty() || abortFlag) {
    abortFlag = true;
    return;
  }
  if (!ValidChannelFileName(name)) {
    ErrorBeep();
    abortFlag = true;
    return;
  }
  name += ".CHN";
  // The disk error box clears the screen; a save given up there goes back
  // to the job's action menu, which must find its listing still drawn.
  ScreenRegion* screen = SaveRegion(1, 1, 80, 25, false);
  for (;;) {
    pc::DosFile file;
    pc::Assign(file, name);
    pc::Rewrite(file, kChannelFileRecordSize);
    int result = pc::IOResult();
    if (result == 0) {
      pc::BlockWrite(file, channelFileRecord.bytes.data(), 1);
      result = pc::IOResult();
    }
    if (result == 0) {
      pc::Close(file);
      result = pc::IOResult();
    }
    if (result == 0) return DiscardRegion(screen);
    char key = DiskErrorBox(result);
    CloseQuietly(file);
    if (key == kEsc) {
      // Nothing was saved: the caller keeps the job so the work is not lost.
      RestoreRegion(screen);
      abortFlag = true;
      return;
    }
  }
}

}  // namespace persprog
