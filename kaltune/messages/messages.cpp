#include "kaltune/messages/messages.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "pc/machine.h"

namespace {

// File layout: 128-byte records; record 0 starts the index.
constexpr unsigned kRecordBytes = 128;
constexpr int kHeaderIndexRecords = 0;  // word: records holding the index
constexpr int kHeaderEndRecord = 2;     // word: first record after the text region
constexpr int kEntryBytes = 4;          // low byte kind, upper 24 bits file offset
constexpr int kEntriesPerRecord = kRecordBytes / kEntryBytes;  // 32
constexpr int kMaxIndexRecords = kMessageIndexSize / kEntriesPerRecord;

// The text region is cached, and long texts read, in blocks of 8 records.
constexpr unsigned kBlockRecords = 8;
constexpr unsigned kBlockBytes = kBlockRecords * kRecordBytes;  // 1024

// A long text starts with a big-endian length word.
constexpr unsigned kLongLengthBytes = 2;

// The heap the DOS program has for the cache, and what it keeps free: the
// cache grows only while more than the reserve would remain.
constexpr long kDefaultCacheHeap = 256 * 1024;
constexpr long kHeapReserve = 8000;

constexpr uint32_t EntryOffset(uint32_t entry) { return entry >> 8; }
constexpr uint8_t EntryKind(uint32_t entry) { return entry & 0xFF; }

// A short text resolved into the cache: where its characters start.
struct ShortText {
  uint32_t start = 0;
  uint8_t length = 0;
  bool present = false;
};

struct MessageState {
  pc::DosFile file;
  bool open = false;
  long fileRecords = 0;
  uint16_t indexRecords = 0;
  int entries = 0;  // numbers below this one may have a text
  uint32_t index[kMessageIndexSize] = {};
  ShortText shortText[kMessageIndexSize] = {};
  std::vector<uint8_t> region;  // memory copy of the text region (what was read)
  std::vector<uint8_t> longText;
  long cacheHeap = kDefaultCacheHeap;
};

MessageState msg;

uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint32_t Entry(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The empty name: beside the program, named after it.
std::string DefaultFileName() {
  std::string path = pc::ParamStr(0);
  std::string upper = path;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(toupper(c)); });
  // Only the program's own extension: a directory such as OLD.EXE.D stays.
  if (upper.ends_with(".EXE")) return path.replace(path.size() - 4, 4, ".MSG");
  return pc::ProgramDirectory() + "KALTUNE.MSG";
}

void Forget() {
  if (msg.open) pc::Close(msg.file);
  pc::IOResult();
  long heap = msg.cacheHeap;
  msg = MessageState{};
  msg.cacheHeap = heap;
}

// Reads the index records from record 0 on into msg.index.
bool ReadIndex(int count) {
  int records = std::min((count + kEntriesPerRecord - 1) / kEntriesPerRecord, int(msg.indexRecords));
  records = std::min(records, kMaxIndexRecords);
  uint8_t raw[kMaxIndexRecords * kRecordBytes] = {};
  if (records > 0) {
    pc::BlockRead(msg.file, raw, records);
    if (pc::IOResult() != 0) return false;
  }
  for (int n = 0; n < records * kEntriesPerRecord; ++n) msg.index[n] = Entry(raw + n * kEntryBytes);
  return true;
}

// Copies the text region into memory, block by block while the heap allows.
bool CacheRegion(uint16_t endRecord) {
  uint16_t left = uint16_t(endRecord - msg.indexRecords);
  long freeHeap = msg.cacheHeap;
  bool ok = true;
  while (freeHeap > kHeapReserve && left > 0) {
    unsigned take = std::min<unsigned>(kBlockRecords, left);
    size_t at = msg.region.size();
    msg.region.resize(at + kBlockBytes);
    freeHeap -= kBlockBytes;
    unsigned done = 0;
    pc::BlockRead(msg.file, msg.region.data() + at, take, &done);
    if (pc::IOResult() != 0 || done < take) ok = false;
    msg.region.resize(at + done * kRecordBytes);
    left = uint16_t(left - take);
    if (!ok) break;  // past the end of the file nothing more can come
  }
  return ok;
}

// Resolves a short text: the skipped byte, the length byte and the
// characters must all lie inside the cached part of the region.
ShortText ResolveShort(uint32_t fileOffset) {
  uint64_t regionStart = uint64_t(msg.indexRecords) * kRecordBytes;
  if (fileOffset < regionStart) return {};
  uint64_t lengthAt = fileOffset + 1 - regionStart;
  if (lengthAt >= msg.region.size()) return {};
  uint8_t length = msg.region[lengthAt];
  if (lengthAt + 1 + length > msg.region.size()) return {};
  return ShortText{uint32_t(lengthAt + 1), length, true};
}

// Walks the index: the first all-zero entry ends it.
void ResolveIndex(int* count) {
  for (int n = 0; n < *count; ++n) {
    uint32_t entry = msg.index[n];
    if (entry == 0) {
      msg.entries = n;
      *count = std::max(n - 1, 0);
      return;
    }
    if (n > 0 && EntryKind(entry) == kMessageShort) msg.shortText[n] = ResolveShort(EntryOffset(entry));
  }
  msg.entries = *count;
}

}  // namespace

int LoadMessages(std::string_view fileName, int* count) {
  Forget();
  *count = std::clamp(*count, 0, kMessageIndexSize);
  std::string name = fileName.empty() ? DefaultFileName() : std::string(fileName);

  pc::Assign(msg.file, name);
  pc::Reset(msg.file, kRecordBytes);
  if (pc::IOResult() != 0) return kMessageFileNotOpened;
  msg.open = true;
  msg.fileRecords = pc::FileSize(msg.file);
  pc::IOResult();

  uint8_t record0[kRecordBytes];
  pc::BlockRead(msg.file, record0, 1);
  if (pc::IOResult() != 0) return kMessageFileReadFailed;
  pc::Seek(msg.file, 0);
  if (pc::IOResult() != 0) return kMessageFileReadFailed;

  msg.indexRecords = Word(record0 + kHeaderIndexRecords);
  uint16_t endRecord = Word(record0 + kHeaderEndRecord);
  if (!ReadIndex(*count)) return kMessageFileReadFailed;
  pc::Seek(msg.file, msg.indexRecords);
  if (pc::IOResult() != 0) return kMessageFileReadFailed;

  int result = CacheRegion(endRecord) ? kMessagesLoaded : kMessageFileReadFailed;
  if (result == kMessagesLoaded) ResolveIndex(count);
  return result;
}

std::string_view MessageText(int n) {
  if (n <= 0 || n >= msg.entries || !msg.shortText[n].present) return {};
  const ShortText& text = msg.shortText[n];
  return std::string_view(reinterpret_cast<const char*>(msg.region.data()) + text.start, text.length);
}

void LoadLongText(int n) {
  msg.longText.clear();
  if (!msg.open || n <= 0 || n >= msg.entries || EntryKind(msg.index[n]) != kMessageLong) return;
  uint32_t offset = EntryOffset(msg.index[n]);
  long record = offset / kRecordBytes;
  unsigned position = offset % kRecordBytes;
  if (record >= msg.fileRecords) return;

  // A read that fails here leaves the help window blank: the user's unsaved
  // data matters more than one help page.
  uint8_t block[kBlockBytes];
  unsigned records = unsigned(std::min<long>(kBlockRecords, msg.fileRecords - record));
  unsigned done = 0;
  pc::Seek(msg.file, record);
  if (pc::IOResult() != 0) return;
  pc::BlockRead(msg.file, block, records, &done);
  if (pc::IOResult() != 0) return;
  size_t have = size_t(done) * kRecordBytes;
  if (position + kLongLengthBytes > have) return;
  size_t length = size_t(block[position] << 8) | block[position + 1];
  if (position + kLongLengthBytes + length > have) return;
  msg.longText.assign(block + position + kLongLengthBytes, block + position + kLongLengthBytes + length);
}

std::string_view LongText() {
  return std::string_view(reinterpret_cast<const char*>(msg.longText.data()), msg.longText.size());
}

void FreeLongText() {
  msg.longText.clear();
  msg.longText.shrink_to_fit();
}

void CloseMessages() { Forget(); }

void SetMessageCacheHeap(long bytes) { msg.cacheHeap = bytes > 0 ? bytes : kDefaultCacheHeap; }

std::string PlainText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) break;  // a title's padding: what follows is for the window
    if (c == 27) {      // ESC and its letter; "=" addresses with two more, G H I take one
      if (i + 1 < text.size()) {
        char letter = text[++i];
        if (letter == '=') i += 2;
        else if (letter == 'G' || letter == 'H' || letter == 'I') i += 1;
      }
      continue;
    }
    if (c == '\n' || c == '\r') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    if (c < 32) continue;
    out += static_cast<char>(c);
  }
  size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}
